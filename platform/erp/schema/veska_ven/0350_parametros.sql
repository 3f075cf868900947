-- Per-company sales parameters; the certificate window reads its print switches.
CREATE TABLE VESKA_VEN.PARAMETROS (
  CODIGO_EMPRESA            NUMBER(5) NOT NULL PRIMARY KEY,
  IMPRIME_DADOS_CERTIFICADO NUMBER(1) DEFAULT 0,
  SOMA_FRETE_NOTA           NUMBER(1) DEFAULT 0
);
