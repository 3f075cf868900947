-- Production and validity dates of an order item (printed on the transit guides' validity line).
ALTER TABLE VESKA_VEN.ITEM_PEDIDO ADD DATA_PRODUCAO DATE;
ALTER TABLE VESKA_VEN.ITEM_PEDIDO ADD DATA_VALIDADE DATE;
