-- A product's net weight per box: the reception report counts the boxes above and below it.
ALTER TABLE VESKA_VEN.PRODUTO ADD PESO_LIQUIDO NUMBER(15,3);
