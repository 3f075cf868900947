#pragma once
// State of a PIX charge as the PIX API reports it (the "status" of a charge).
enum TPIXStatusCobranca {
  stcNENHUM,
  stcATIVA,
  stcCONCLUIDA,
  stcREMOVIDA_PELO_USUARIO_RECEBEDOR,
  stcREMOVIDA_PELO_PSP
};
