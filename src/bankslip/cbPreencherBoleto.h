#pragma once
// Filling the slip layouts from a title (the general layout and the three of one bank each),
// the bank headers of each band and the QR symbol of the title's PIX charge.
#include <QImage>
#include <memory>
#include <string>

#include "bankslip/cbBoleto021.h"
#include "bankslip/cbBoleto104.h"
#include "bankslip/cbBoleto5.h"
#include "bankslip/cbBoleto5SemRegistro.h"
#include "bankslip/cbCobranca.h"

void PreencherBoleto(TcbTitulo& titulo, TBoleto& layout);
void PreencherBoleto104(TcbTitulo& titulo, TBoleto104& layout);
void PreencherBoleto021(TcbTitulo& titulo, TBoleto021& layout);
void PreencherBoletoSemRegistro(TcbTitulo& titulo, TBoletoSemRegistro& layout);

// The layout for the title's bank (399 unregistered, 104, 021, else the general one), filled.
std::unique_ptr<TLayoutBoleto> CriarBoletoPreenchido(TcbTitulo& titulo);

// The header of one band (0 delivery receipt, 1 payer's receipt, 2 registration, 3
// compensation) from the title's bank code and correspondent bank.
void PreencherCabecalho(const TcbTitulo& titulo, TLayoutBoleto& layout, int faixa);

// The QR symbol of the text: the text's bytes as they are (no byte-order mark), error
// correction M, a quiet zone of four modules, square, `modulo` pixels a module.
QImage ImagemQrCode(const std::string& texto, int modulo = 8);
