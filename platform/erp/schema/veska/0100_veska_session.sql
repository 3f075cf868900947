-- Session parameters the host leaves for the library (rows named '*BDE*...').
CREATE TABLE VESKA.VESKA_SESSION (
  NAME    VARCHAR2(100) NOT NULL,
  C_VALUE VARCHAR2(4000),
  N_VALUE NUMBER
);
