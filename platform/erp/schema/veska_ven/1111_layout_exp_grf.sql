-- The graphic-file packages each label layout needs.
CREATE TABLE VESKA_VEN.LAYOUT_EXP_GRF (
  ID_LAYOUT_EXP NUMBER(10) NOT NULL,
  ID_PACOTE_GRF NUMBER(10) NOT NULL
);
