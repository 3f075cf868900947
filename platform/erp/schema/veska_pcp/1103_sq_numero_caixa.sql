-- The one sequence of box numbers.
CREATE SEQUENCE VESKA_PCP.SQ_NUMERO_CAIXA;
