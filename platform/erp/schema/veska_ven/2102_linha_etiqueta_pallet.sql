-- What the box label and the pallets read of a product line: its sequence, its origin (T tendal,
-- E testeira, I industrialized) and whether its boxes are palletized at shipping; the products a
-- pallet of another product may take.
ALTER TABLE VESKA_VEN.LINHA ADD SEQUENCIAL_LINHA NUMBER(10);
ALTER TABLE VESKA_VEN.LINHA ADD ORIGEM VARCHAR2(1);
ALTER TABLE VESKA_VEN.LINHA ADD VALIDA_PALLETIZACAO_EXPEDICAO NUMBER(1) DEFAULT 0;
CREATE TABLE VESKA_VEN.PRODUTO_SIMILAR_PALLET (
  ID_PRODUTO_SIMILAR_PALLET NUMBER(10) NOT NULL PRIMARY KEY,
  SEQUENCIAL_PRODUTO        NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO_FILHO  NUMBER(10) NOT NULL
);
CREATE INDEX VESKA_VEN.IX_PROD_SIMILAR_PALLET_FILHO ON VESKA_VEN.PRODUTO_SIMILAR_PALLET (SEQUENCIAL_PRODUTO_FILHO);
-- The warehouse address of a reception destination (hook racks are stored there).
ALTER TABLE VESKA_VEN.DESTINO_RECEPCAO_PRODUTO ADD ID_ENDERECO_ALMOXARIFADO NUMBER(10);
CREATE OR REPLACE VIEW VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT AS
SELECT d.id_destino_recepcao_produto, d.codigo_destino, d.descricao, NVL(d.ativo, 1) ativo, d.id_camara,
       d.id_endereco_almoxarifado
  FROM veska_ven.destino_recepcao_produto d;
-- The company a label layout belongs to.
ALTER TABLE VESKA_VEN.LAYOUT_EXP ADD CODIGO_EMPRESA NUMBER(5);
