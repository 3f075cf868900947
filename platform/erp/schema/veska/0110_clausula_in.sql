-- The scratch key list: private to each session, kept until the session deletes its rows.
CREATE GLOBAL TEMPORARY TABLE VESKA.CLAUSULA_IN (
  CHAVE    NUMBER(10) NOT NULL,
  NUMERO   NUMBER,
  DATA     DATE,
  CARACTER VARCHAR2(4000)
) ON COMMIT PRESERVE ROWS;
