#pragma once
// The RFID antenna: the station's antenna settings and its socket, the greeting, the tag cut out
// of a message, socket error texts, and the tag register of the database (which tag is linked
// to which slaughter record, box or carcass weighing). Database work runs on "Data_Base"; none
// of these routines commits or rolls back.
#include <cstdint>
#include <optional>
#include <string>

#include "base/U_ErroSocket.h"
#include "db/Variant.h"
#include "devices/ClientSocket.h"

struct TReaderRFID {
  int16_t antena = 0;
  int32_t tempoLeitura = 0;
  std::string delimitador;
  int32_t tamanho_tag = 0;
  double codigo_empresa = 0;
};

// Loads the station's TCP antenna and connects the socket. filtro "1" also requires the
// configuration's GERAR_ESTOQUE_ABATE = 'A'. modeloLeitor: 1 for MODELO_LEITOR 1, 2 for any
// other model, 0 when no antenna is configured (then False).
bool CarregarParametrosRFID(const std::string& estacao, devices::TClientSocket& socket,
                            const std::string& filtro, double codigoEmpresa, TReaderRFID& reader,
                            int& modeloLeitor);
void ConectarLeitorRFID(devices::TClientSocket& socket, const std::string& endereco, const std::string& host,
                        const db::Variant& porta);
void AtivarLeitorRFID(devices::TClientSocket& socket, bool ativar);
// Sends "<local address>:<antenna port>" to the antenna, with no terminator.
void EnviarEnderecoLocalRFID(devices::TClientSocket& socket);
db::Variant ProcessarLeituraRFID(const db::Variant& mensagem, const db::Variant& ultimaTag,
                                 const TReaderRFID& reader);
db::Variant ExtrairTagRFID(const db::Variant& mensagem, const std::string& delimitador);
// Shows the error's text and aborts silently.
[[noreturn]] void MensagemErroSocket(int codigo);
// Raises when the tag is already linked to a slaughter record or a box.
void ValidarTagRFID(const db::Variant& tag);
std::string BuscarNumeroCaixaTagRFID(const std::string& tag);
// Registers the tag (a new row when missing) and links the first non-zero of slaughter record,
// box and carcass weighing; all three 0 clear the tag's links. Returns false when the link
// changed nothing because the tag already holds a link of that kind (it is never overwritten).
[[nodiscard]] bool VincularTagRFID(const std::string& tag, double empresa, double idRegistroAbate,
                                   double idLoteEntrada, double banda, double idCarcacaPesagem);
// Writes one link of one register row unless that link is set already; returns whether the row
// changed. coluna is one of id_registro_abate, id_lote_entrada, id_carcaca_pesagem.
bool AtualizarVinculoTagRFID(const std::string& coluna, double idTag, double idLocal, double banda);
// Inserts a register row for the tag; returns its id.
double InserirTagRFID(const std::string& tag, double empresa);
