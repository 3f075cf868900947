-- The largest number of labels of one multiple print (0: no limit).
ALTER TABLE VESKA_PCP.PARAMETROS ADD QUANTIDADE_MAX_ETIQ_MULTIPLA NUMBER(5) DEFAULT 0;
