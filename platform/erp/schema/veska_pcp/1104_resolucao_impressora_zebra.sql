-- The station's label printer resolution: "1" 203 dpi, "2" 300 dpi, "3" 600 dpi.
ALTER TABLE VESKA_PCP.PARAMETRO_BALANCA ADD RESOLUCAO_IMPRESSORA_ZEBRA VARCHAR2(1);
