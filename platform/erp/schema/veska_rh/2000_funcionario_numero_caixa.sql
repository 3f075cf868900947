-- The box-number obligation of an employee in manual weighing.
ALTER TABLE VESKA_RH.FUNCIONARIO ADD OBRIGA_NUMERO_CAIXA_RECEPCAO NUMBER(1) DEFAULT 0;
