-- The company's box-number format and whether the factory code follows the number.
CREATE TABLE VESKA_PCP.PARAMETRO_NUMERO_ETIQUETA (
  CODIGO_EMPRESA       NUMBER(5) NOT NULL PRIMARY KEY,
  FORMATO_NUMERO_CAIXA VARCHAR2(30),
  IMPRIME_EMPRESA      NUMBER(1)
);
