-- Session parameters the host leaves for the library (rows named '*BDE*...'): private to each
-- session, as its connection parameters are (the password among them). Writing them takes no lock
-- of the database, so a station starts while another writes.
CREATE GLOBAL TEMPORARY TABLE VESKA.VESKA_SESSION (
  NAME    VARCHAR2(100) NOT NULL,
  C_VALUE VARCHAR2(4000),
  N_VALUE NUMBER
) ON COMMIT PRESERVE ROWS;
