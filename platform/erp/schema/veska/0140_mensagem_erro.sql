-- Known database errors and the text users see for them (VESKA.PKG_ERRO.MENSAGEM_ERRO).
CREATE TABLE VESKA.MENSAGEM_ERRO (
  CODIGO_ERRO VARCHAR2(9) NOT NULL PRIMARY KEY,
  MENSAGEM    VARCHAR2(400) NOT NULL
);
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-00001', 'Registro já cadastrado.');
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-01400', 'Campo obrigatório não informado.');
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-01403', 'Registro não encontrado.');
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-01407', 'Campo obrigatório não informado.');
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-01422', 'A consulta retornou mais de um registro.');
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-01722', 'Número inválido.');
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-02291', 'Registro relacionado não cadastrado.');
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-02292', 'Registro possui dependências e não pode ser excluído.');
INSERT INTO VESKA.MENSAGEM_ERRO VALUES ('ORA-12899', 'Valor maior que o tamanho do campo.');
