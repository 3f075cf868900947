#pragma once
// Text helpers for fixed-position output (labels, scale frames, certificates and guides).
// Texts are UTF-8; lengths and positions count UTF-16 code units, and "blank" is the space
// character alone (tabs and other white space are ordinary characters).
#include <cstdint>
#include <string>

#include "forms/core/SysUtils.h"

struct TDataHoraDecodificada {
  uint16_t Ano;
  uint16_t Mes;
  uint16_t Dia;
  uint16_t Hora;
  uint16_t Minuto;
  uint16_t Segundo;
  uint16_t Milissegundo;
};

// The characters "0" to "9" of the text, in their order.
std::string SomenteNumeros(const std::string& texto);
// The character repeated count times; empty when count is 0 or less.
std::string RepeteCaractere(char16_t caractere, int quantidade);
// The text repeated count times; empty when count is 0 or less.
std::string RepeteTexto(const std::string& texto, int quantidade);
std::string TrimDireita(const std::string& texto);
std::string TrimEsquerda(const std::string& texto);
std::string TrimTexto(const std::string& texto);
// Width minus the length of the untrimmed text in blanks, then the trimmed text (never cut).
std::string AlinhaDireita(const std::string& texto, int largura);
// "Janeiro" to "Dezembro"; "" outside 1 to 12.
std::string NomeMes(uint8_t mes);
TDataHoraDecodificada DecodificaDataHora(forms::TDateTime dataHora);
std::string TrocaCaractere(const std::string& texto, char16_t de, char16_t para);
// A text of width characters or more is cut to width; a shorter one with blanks is widened to
// width by inserting blanks after its blanks, left to right; one without blanks is kept.
std::string JustificaTexto(const std::string& texto, int largura);
// Rounded to that many decimals, ties to even.
double ArredondaDecimais(double valor, uint8_t decimais);

// ---------------------------------------------------------------------------------------------
// Peripheral settings of a workstation and its serial and network ports.

#include <QObject>

#include "db/Variant.h"

namespace devices {
class TComPort;
class TComDataPacket;
class TClientSocket;
}  // namespace devices

enum TParidadePeriferico { ppNenhum, ppPar, ppImpar, ppMarca, ppEspaco };
enum TControleFluxo { cfNenhum, cfHardware, cfSoftware };

struct TParametrizacaoPeriferico {
  bool Parametrizado = false;
  bool ArmazenaBuffer = false;
  std::string Balanca;
  std::string TipoRotinaBalanca;
  std::string PortaComunicacao;
  int TempoEspera = 0;
  std::string CaracterEstab;
  std::string CaracterOsc;
  std::string MascaraStringPeso;
  int UtilizaEstabilizacaoBalanca = 1;
  int UtilizaEstabilizacaoBalancao = 1;
  int TamanhoBuffer = 0;
  int TamanhoString = 0;
  int NumeroDecimais = 0;
  int CaracterInicio = 0;
  int CaracterFim = 0;
  int PosicoesInicioPeso = 0;
  int PosicoesInicioEstab = 0;
  int QuantidadeVerificacaoPeso = 0;
  double VariacaoVerificacaoPeso = 0;
  int BitsSegundos = 0;
  int BitsDados = 0;
  double BitsParada = 0;
  TParidadePeriferico Paridade = ppNenhum;
  TControleFluxo ControleFluxo = cfNenhum;
  int IntervaloPeso = 0;
  std::string PortaComunicacaoLeitor;
  std::string TipoLeitor;
  std::string StringInicioLeitor;
  std::string StringFimLeitor;
  int BitsSegundosLeitor = 0;
  int BitsDadosLeitor = 0;
  double BitsParadaLeitor = 0;
  TParidadePeriferico ParidadeLeitor = ppNenhum;
  TControleFluxo ControleFluxoLeitor = cfNenhum;
  int EnviarFeedBackLeitorSerial = 0;
  int FormaEnvioPeso = 0;
  int PosicaoInicioIndicadorPesagem = 0;
  int TamanhoIndicadorPesagem = 0;
  int AtivaLeitor2 = 0;
  std::string PortaComunicacaoLeitor2;
  std::string TipoLeitor2;
  std::string StringInicioLeitor2;
  std::string StringFimLeitor2;
  int BitsSegundosLeitor2 = 0;
  int BitsDadosLeitor2 = 0;
  double BitsParadaLeitor2 = 0;
  TParidadePeriferico ParidadeLeitor2 = ppNenhum;
  TControleFluxo ControleFluxoLeitor2 = cfNenhum;
  int EnviarFeedBackLeitorSerial2 = 0;
  std::string PortaComunicacaoLeitorPH;
  std::string TipoLeitorPH;
  int BitsSegundosLeitorPH = 0;
  int BitsDadosLeitorPH = 0;
  double BitsParadaLeitorPH = 0;
  TParidadePeriferico ParidadeLeitorPH = ppNenhum;
  TControleFluxo ControleFluxoLeitorPH = cfNenhum;
  int TerminalPossuiLeitorPH = 0;
  std::string StringInicioLeitorPH;
  std::string StringFimLeitorPH;
  int TamanhoMedicaoPH = 0;
  int PosicaoInicioMedicaoPH = 0;
  int NumeroDecimaisMedicaoPH = 0;
  bool UsaSpoolImpressaoEtiqueta = false;
  int TerminalSemPortaSerial = 0;
  int utilizaRFID = 0;
  bool EquipClasConfirmacaoAuto = false;
  std::string EquipClasCarcIniStr;
  std::string EquipClasCarcFimStr;
  std::string EquipClasPortaComunicacao;
  int EquipClasBitsSegundos = 0;
  int EquipClasBitsDados = 0;
  double EquipClasBitsParada = 0;
  TParidadePeriferico EquipClasParidade = ppNenhum;
  TControleFluxo EquipClasControleFluxo = cfNenhum;
  int16_t PosicaoInicialToucinho = 0;
  int16_t TamanhoToucinho = 0;
  int16_t PosicaoInicialLombo = 0;
  int16_t TamanhoLombo = 0;
  int16_t PosicaoCarneMagra = 0;
  int16_t TamanhoCarneMagra = 0;
  int16_t ComandoLeituraPrix = 0;
  int16_t protocoloBalancaPrix = 0;
  int16_t trocarProdBalancaZerada = 0;
  int16_t protocoloCapturaPeso = 0;
  std::string portaImpressora1;
  std::string portaImpressora2;
  std::string balancaComunicacao;
  std::string balancaIP;
  int balancaIpPorta = 0;  // a TCP port: up to 65535
  int16_t terminalDIF = 0;
  int16_t detectar_porta_serial = 0;
  db::Variant id_parametro_balanca_item = db::Variant(0);
  db::Variant id_parametro_balanca = db::Variant(0);
};

// Loads the station's settings for one scale item (0: the station's default item).
void LocalizaParametrizacaoPeriferico(int codigoEmpresa, const std::string& nomeEstacao, int itemBalanca,
                                      TParametrizacaoPeriferico& parametros);
void LeParametrizacaoPeriferico(int codigoEmpresa, const std::string& nomeEstacao,
                                TParametrizacaoPeriferico& parametros);

// The library's temporary folder (created), ending in a path delimiter.
std::string PastaTemporaria();
// The port is a devices::TComPort or devices::TClientSocket; anything else is refused.
bool ConfiguraPortaBalanca(QObject* porta, TParametrizacaoPeriferico parametros);
bool ConfiguraPortaLeitor(QObject* porta, devices::TComDataPacket* pacote,
                          TParametrizacaoPeriferico parametros);
void GravaConfiguracaoPorta(QObject* porta, const std::string& pasta, const std::string& arquivo);
void FechaPorta(QObject* porta);
bool PortaSerialExiste(const std::string& porta);
std::string LePortaSerial(devices::TComPort& porta, const std::string& nomePorta);
void DetectaPortaBalanca(TParametrizacaoPeriferico parametros, devices::TComPort& porta);
void GravaPortaSerialBalanca(TParametrizacaoPeriferico parametros, const std::string& porta);
