#include "peripherals/Rotinas.h"

#include <QString>
#include <cfenv>
#include <cmath>

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string S(const QString& s) {
  return s.toStdString();
}

}  // namespace

std::string SomenteNumeros(const std::string& texto) {
  std::string out;
  for (char c : texto)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string RepeteCaractere(char16_t caractere, int quantidade) {
  if (quantidade <= 0) return "";
  return S(QString(quantidade, QChar(caractere)));
}

std::string RepeteTexto(const std::string& texto, int quantidade) {
  std::string out;
  for (int i = 0; i < quantidade; ++i) out += texto;
  return out;
}

std::string TrimDireita(const std::string& texto) {
  const auto end = texto.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : texto.substr(0, end + 1);
}

std::string TrimEsquerda(const std::string& texto) {
  const auto start = texto.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : texto.substr(start);
}

std::string TrimTexto(const std::string& texto) {
  return TrimEsquerda(TrimDireita(texto));
}

std::string AlinhaDireita(const std::string& texto, int largura) {
  return RepeteCaractere(u' ', largura - static_cast<int>(Q(texto).size())) + TrimTexto(texto);
}

std::string NomeMes(uint8_t mes) {
  static const char* const kMeses[12] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                         "Maio",     "Junho",     "Julho",    "Agosto",
                                         "Setembro", "Outubro",   "Novembro", "Dezembro"};
  return mes >= 1 && mes <= 12 ? kMeses[mes - 1] : "";
}

TDataHoraDecodificada DecodificaDataHora(forms::TDateTime dataHora) {
  int year, month, day, hour, minute, second, msec;
  forms::DecodeDate(dataHora, year, month, day);
  forms::DecodeTime(dataHora, hour, minute, second, msec);
  auto u = [](int v) { return static_cast<uint16_t>(v); };
  return {u(year), u(month), u(day), u(hour), u(minute), u(second), u(msec)};
}

std::string TrocaCaractere(const std::string& texto, char16_t de, char16_t para) {
  QString s = Q(texto);
  s.replace(QChar(de), QChar(para));
  return S(s);
}

std::string JustificaTexto(const std::string& texto, int largura) {
  QString s = Q(texto);
  const qsizetype len = s.size();
  if (len >= largura) return S(s.left(std::max(largura, 0)));
  if (!s.contains(QLatin1Char(' '))) return texto;
  qsizetype pos = 1;  // 1-based scan position
  for (qsizetype i = 0; i < largura - len; ++i) {
    const qsizetype c = s.mid(pos - 1, len).indexOf(QLatin1Char(' ')) + 1;  // 0: none
    s.insert(std::min(pos + c - 1, s.size()), QLatin1Char(' '));
    pos += c + 1;
  }
  return S(s);
}

double ArredondaDecimais(double valor, uint8_t decimais) {
  float fator = 1;  // single precision, exact up to 10 decimals
  for (int i = 0; i < decimais; ++i) fator *= 10;
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double arredondado = std::nearbyint(valor * static_cast<double>(fator));
  std::fesetround(mode);
  return arredondado / static_cast<double>(fator);
}

// ---------------------------------------------------------------------------------------------
// Peripheral settings of a workstation and its serial and network ports.

#include <QThread>
#include <memory>

#include "db/TQuery.h"
#include "devices/ClientSocket.h"
#include "devices/ComPort.h"
#include "devices/SerialPorts.h"
#include "forms/Dialogs.h"
#include "forms/core/Folders.h"
#include "peripherals/U_RotinaBalanca.h"

namespace {

const char* const kBaseDados = "Data_Base";
const char* const kAdvertencia = ".:: Advertência ::.";
const char* const kArquivoPortas = "PORT.INI";

std::string Maiusculas(const std::string& s) {
  return QString::fromStdString(s).toUpper().toStdString();
}

std::string Aspas(const std::string& s) {
  return "\"" + s + "\"";
}

TParidadePeriferico Paridade(const std::string& texto) {
  const std::string t = Maiusculas(texto);
  if (t == "NENHUM") return ppNenhum;
  if (t == "PAR") return ppPar;
  if (t == "ÍMPAR") return ppImpar;
  if (t == "MARCA") return ppMarca;
  return ppEspaco;
}

TControleFluxo ControleFluxo(const std::string& texto) {
  const std::string t = Maiusculas(texto);
  if (t == "NENHUM") return cfNenhum;
  if (t == "HARDWARE") return cfHardware;
  if (t == "SOFTWARE") return cfSoftware;
  return cfNenhum;
}

// A number column held as a whole number (rounded, ties to even).
double Inteiro(const db::TField& f) {
  return std::nearbyint(f.AsFloat());
}

void Aviso(const std::string& texto) {
  forms::Application::MessageBox(texto, kAdvertencia, forms::MB_ICONWARNING);
}

void AplicaVelocidade(devices::TComPort& porta, int velocidade, std::initializer_list<int> validas) {
  for (int v : validas)
    if (v == velocidade) porta.BaudRate = v;
}

void AplicaQuadro(devices::TComPort& porta, int bitsDados, double bitsParada, TParidadePeriferico paridade,
                  TControleFluxo fluxo) {
  if (bitsDados >= 5 && bitsDados <= 8) porta.DataBits = bitsDados;
  porta.StopBits = bitsParada == 1     ? devices::TStopBits::One
                   : bitsParada == 1.5 ? devices::TStopBits::OneAndHalf
                                       : devices::TStopBits::Two;
  static const devices::TParity paridades[] = {devices::TParity::None, devices::TParity::Even,
                                               devices::TParity::Odd, devices::TParity::Mark,
                                               devices::TParity::Space};
  porta.Parity = paridades[paridade];
  static const devices::TFlowControl fluxos[] = {devices::TFlowControl::None, devices::TFlowControl::Hardware,
                                                 devices::TFlowControl::Software};
  porta.FlowControl = fluxos[fluxo];
}

// The station's settings with one scale item: the item's value before the station's where both
// have a column, the chosen item (porItem) or the station's default one.
void MontaConsultaParametrizacao(db::TStrings& s, bool porItem) {
  s.Add("SELECT /*ROTINASBALANCA*/");
  static const char* const itemOuEstacao[] = {"ARMAZENA_BUFFER",
                                              "PORTA",
                                              "SLEEP",
                                              "CARACTER_ESTAB",
                                              "CARACTER_ZERADA",
                                              "MASCARA_STRING_PESO",
                                              "UTILIZA_ESTABILIZACAO_BALANCA",
                                              "TAMANHO_STRING",
                                              "NUMERO_DECIMAIS",
                                              "INICIO_STRING",
                                              "FIM_STRING",
                                              "POSICOES_PESO",
                                              "POSICOES_ESTAB",
                                              "QUANTIDADE_VERIFICACAO_PESO",
                                              "VARIACAO_VERIFICACAO_PESO",
                                              "BITS_SEGUNDOS",
                                              "BITS_DADOS",
                                              "BITS_PARADA",
                                              "PARIDADE",
                                              "CONTROLE_FLUXO",
                                              "INTERVALO_PESO"};
  for (const char* c : itemOuEstacao) s.Add("       NVL(PBI." + std::string(c) + ", P." + c + ") " + c + ",");
  static const char* const estacao[] = {"UTILIZA_ESTABILIZACAO_BALANCAO",
                                        "CASAS_DECIMAIS_ARREDONDA_PESO",
                                        "PORTA_LEITOR",
                                        "TIPO_LEITOR",
                                        "STRING_INICIO_LEITOR",
                                        "STRING_FIM_LEITOR",
                                        "BITS_SEGUNDOS_LEITOR",
                                        "BITS_DADOS_LEITOR",
                                        "BITS_PARADA_LEITOR",
                                        "PARIDADE_LEITOR",
                                        "CONTROLE_FLUXO_LEITOR",
                                        "ENVIAR_FEEDBACK_LEITOR_SERIAL",
                                        "ATIVA_LEITOR_2",
                                        "PORTA_LEITOR_2",
                                        "TIPO_LEITOR_2",
                                        "STRING_INICIO_LEITOR_2",
                                        "STRING_FIM_LEITOR_2",
                                        "BITS_SEGUNDOS_LEITOR_2",
                                        "BITS_DADOS_LEITOR_2",
                                        "BITS_PARADA_LEITOR_2",
                                        "PARIDADE_LEITOR_2",
                                        "CONTROLE_FLUXO_LEITOR_2",
                                        "ENV_FEEDBACK_LEITOR_SERIAL_2",
                                        "TAMANHO_STRING_LEITOR_2",
                                        "PORTA_LEITOR_PH",
                                        "TIPO_LEITOR_PH",
                                        "BITS_SEGUNDOS_LEITOR_PH",
                                        "BITS_DADOS_LEITOR_PH",
                                        "BITS_PARADA_LEITOR_PH",
                                        "PARIDADE_LEITOR_PH",
                                        "CONTROLE_FLUXO_LEITOR_PH",
                                        "UTILIZA_LEITOR_PH",
                                        "STRING_INICIO_LEITOR_PH",
                                        "STRING_FIM_LEITOR_PH",
                                        "TAMANHO_MEDICAO_PH",
                                        "POSICAO_INICIO_MEDICAO_PH",
                                        "NUMERO_DECIMAIS_MEDICAO_PH",
                                        "TAMANHO_STRING_LEITOR_PH",
                                        "USA_SPOOL_IMPRESSAO_ETIQUETA",
                                        "TERMINAL_SEM_PORTA_SERIAL",
                                        "UTILIZA_RFID",
                                        "EQUIP_CLAS_UTILIZA",
                                        "EQUIP_CLAS_CONFIRMACAO_AUTO",
                                        "EQUIP_CLAS_CARC_INI_STR",
                                        "EQUIP_CLAS_CARC_FIM_STR",
                                        "EQUIP_CLAS_PORTA",
                                        "EQUIP_CLAS_BITS_SEGUNDOS",
                                        "EQUIP_CLAS_BITS_DADOS",
                                        "EQUIP_CLAS_BITS_PARADA",
                                        "EQUIP_CLAS_PARIDADE",
                                        "EQUIP_CLAS_CONTROLE_FLUXO",
                                        "EQUIP_CLAS_INICIO_TOUCINHO",
                                        "EQUIP_CLAS_TAMANHO_TOUCINHO",
                                        "EQUIP_CLAS_INICIO_LOMBO",
                                        "EQUIP_CLAS_TAMANHO_LOMBO",
                                        "EQUIP_CLAS_INICIO_PCM",
                                        "EQUIP_CLAS_TAMANHO_PCM",
                                        "TROCAR_PROD_BALANCA_ZERADA",
                                        "PORTA_IMPRESSORA_1",
                                        "PORTA_IMPRESSORA_2",
                                        "TERMINAL_DIF",
                                        "ID_PARAMETRO_BALANCA"};
  for (const char* c : estacao) s.Add("       P." + std::string(c) + ",");
  static const char* const item[] = {
      "COMANDO_LEITURA_BALANCA", "PROTOCOLO_CAPTURA_PESO",   "COMUNICACAO", "IP", "IP_PORTA",
      "DETECTAR_PORTA_SERIAL",   "ID_PARAMETRO_BALANCA_ITEM"};
  for (const char* c : item) s.Add("       PBI." + std::string(c) + ",");
  static const char* const itemOuModelo[] = {"FORMA_ENVIO_PESO", "POSICAO_INICIO_SEQ_PESAGEM",
                                             "TAMANHO_SEQ_PESAGEM"};
  for (const char* c : itemOuModelo) s.Add("       NVL(PBI." + std::string(c) + ", B." + c + ") " + c + ",");
  s.Add("       NVL(PBI.TAMANHO_BUFFER,0) TAMANHO_BUFFER,");
  s.Add("       NVL(B.NOME_MODELO_BALANCA, P.BALANCA) NOME_MODELO_BALANCA,");
  s.Add("       NVL(B.ROTINA, 'G') ROTINA");
  s.Add("  FROM VESKA_PCP.PARAMETRO_BALANCA P,");
  s.Add("       VESKA_PCP.PARAMETRO_BALANCA_ITEM PBI,");
  s.Add("       VESKA_PCP.BALANCA B");
  s.Add(" WHERE PBI.ID_BALANCA = B.ID_BALANCA(+)");
  s.Add("   AND P.ID_PARAMETRO_BALANCA = PBI.ID_PARAMETRO_BALANCA(+)");
  s.Add("   AND P.ESTACAO = :NOME_ESTACAO");
  s.Add("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA");
  if (porItem) {
    s.Add("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA");
  } else {
    s.Add("   AND NVL(PBI.PADRAO,1) = 1");
    s.Add("   AND :ITEM_BALANCA = :ITEM_BALANCA");
  }
}

}  // namespace

void LocalizaParametrizacaoPeriferico(int codigoEmpresa, const std::string& nomeEstacao, int itemBalanca,
                                      TParametrizacaoPeriferico& p) {
  p = TParametrizacaoPeriferico{};
  auto q = std::make_unique<db::TQuery>();
  q->DatabaseName = kBaseDados;
  MontaConsultaParametrizacao(q->SQL, itemBalanca != 0);
  q->ParamByName("NOME_ESTACAO").SetAsString(nomeEstacao);
  q->ParamByName("CODIGO_EMPRESA").SetAsInteger(codigoEmpresa);
  q->ParamByName("ITEM_BALANCA").SetAsInteger(itemBalanca);
  q->Open();
  if (q->IsEmpty()) return;

  auto F = [&](const std::string& nome) -> db::TField& { return q->FieldByName(nome); };
  auto I = [&](const std::string& nome) { return static_cast<int>(F(nome).AsInteger()); };
  auto S = [&](const std::string& nome) { return F(nome).AsString(); };
  auto R = [&](const std::string& nome) { return F(nome).AsFloat(); };
  auto Primeiro = [&](const char* nome) { return QString::fromStdString(S(nome)).left(1).toStdString(); };

  p.Parametrizado = true;
  p.ArmazenaBuffer = I("ARMAZENA_BUFFER") == 1;
  p.Balanca = Maiusculas(S("NOME_MODELO_BALANCA"));
  p.TipoRotinaBalanca = Maiusculas(S("ROTINA"));
  p.PortaComunicacao = Maiusculas(S("PORTA"));
  p.TempoEspera = I("SLEEP");
  p.CaracterEstab = Primeiro("CARACTER_ESTAB");
  p.CaracterOsc = Primeiro("CARACTER_ZERADA");
  p.MascaraStringPeso = S("MASCARA_STRING_PESO");
  if (!F("UTILIZA_ESTABILIZACAO_BALANCA").IsNull())
    p.UtilizaEstabilizacaoBalanca = I("UTILIZA_ESTABILIZACAO_BALANCA");
  if (!F("UTILIZA_ESTABILIZACAO_BALANCAO").IsNull())
    p.UtilizaEstabilizacaoBalancao = I("UTILIZA_ESTABILIZACAO_BALANCAO");
  p.TamanhoBuffer = I("TAMANHO_BUFFER");
  p.TamanhoString = I("TAMANHO_STRING");
  p.NumeroDecimais = I("NUMERO_DECIMAIS");
  p.CaracterInicio = I("INICIO_STRING");
  p.CaracterFim = I("FIM_STRING");
  p.PosicoesInicioPeso = I("POSICOES_PESO");
  p.PosicoesInicioEstab = I("POSICOES_ESTAB");
  p.QuantidadeVerificacaoPeso = I("QUANTIDADE_VERIFICACAO_PESO");
  p.VariacaoVerificacaoPeso = Inteiro(F("VARIACAO_VERIFICACAO_PESO"));
  p.BitsSegundos = I("BITS_SEGUNDOS");
  p.BitsDados = I("BITS_DADOS");
  p.BitsParada = R("BITS_PARADA");
  p.Paridade = Paridade(S("PARIDADE"));
  p.ControleFluxo = ControleFluxo(S("CONTROLE_FLUXO"));
  p.IntervaloPeso = I("INTERVALO_PESO");
  // The three serial readers share one set of columns, told apart by a suffix.
  auto Leitor = [&](const std::string& sufixo, std::string& porta, std::string& tipo, std::string& inicio,
                    std::string& fim, int& velocidade, int& bits, double& parada,
                    TParidadePeriferico& paridade, TControleFluxo& fluxo) {
    auto C = [&](const char* nome) { return std::string(nome) + sufixo; };
    porta = Maiusculas(S(C("PORTA_LEITOR")));
    tipo = S(C("TIPO_LEITOR"));
    inicio = S(C("STRING_INICIO_LEITOR"));
    fim = S(C("STRING_FIM_LEITOR"));
    velocidade = I(C("BITS_SEGUNDOS_LEITOR"));
    bits = I(C("BITS_DADOS_LEITOR"));
    parada = R(C("BITS_PARADA_LEITOR"));
    paridade = Paridade(S(C("PARIDADE_LEITOR")));
    fluxo = ControleFluxo(S(C("CONTROLE_FLUXO_LEITOR")));
  };
  Leitor("", p.PortaComunicacaoLeitor, p.TipoLeitor, p.StringInicioLeitor, p.StringFimLeitor,
         p.BitsSegundosLeitor, p.BitsDadosLeitor, p.BitsParadaLeitor, p.ParidadeLeitor,
         p.ControleFluxoLeitor);
  p.EnviarFeedBackLeitorSerial = I("ENVIAR_FEEDBACK_LEITOR_SERIAL");
  p.FormaEnvioPeso = I("FORMA_ENVIO_PESO");
  p.PosicaoInicioIndicadorPesagem = I("POSICAO_INICIO_SEQ_PESAGEM");
  p.TamanhoIndicadorPesagem = I("TAMANHO_SEQ_PESAGEM");
  p.AtivaLeitor2 = I("ATIVA_LEITOR_2");
  Leitor("_2", p.PortaComunicacaoLeitor2, p.TipoLeitor2, p.StringInicioLeitor2, p.StringFimLeitor2,
         p.BitsSegundosLeitor2, p.BitsDadosLeitor2, p.BitsParadaLeitor2, p.ParidadeLeitor2,
         p.ControleFluxoLeitor2);
  p.EnviarFeedBackLeitorSerial2 = I("ENV_FEEDBACK_LEITOR_SERIAL_2");
  Leitor("_PH", p.PortaComunicacaoLeitorPH, p.TipoLeitorPH, p.StringInicioLeitorPH, p.StringFimLeitorPH,
         p.BitsSegundosLeitorPH, p.BitsDadosLeitorPH, p.BitsParadaLeitorPH, p.ParidadeLeitorPH,
         p.ControleFluxoLeitorPH);
  p.TerminalPossuiLeitorPH = I("UTILIZA_LEITOR_PH");
  p.TamanhoMedicaoPH = I("TAMANHO_MEDICAO_PH");
  p.PosicaoInicioMedicaoPH = I("POSICAO_INICIO_MEDICAO_PH");
  p.NumeroDecimaisMedicaoPH = I("NUMERO_DECIMAIS_MEDICAO_PH");
  p.UsaSpoolImpressaoEtiqueta = I("USA_SPOOL_IMPRESSAO_ETIQUETA") == 1;
  p.TerminalSemPortaSerial = I("TERMINAL_SEM_PORTA_SERIAL");
  p.utilizaRFID = I("UTILIZA_RFID");
  p.EquipClasConfirmacaoAuto = I("EQUIP_CLAS_CONFIRMACAO_AUTO") == 1;
  p.EquipClasCarcIniStr = S("EQUIP_CLAS_CARC_INI_STR");
  p.EquipClasCarcFimStr = S("EQUIP_CLAS_CARC_FIM_STR");
  p.EquipClasPortaComunicacao = Maiusculas(S("EQUIP_CLAS_PORTA"));
  p.EquipClasBitsSegundos = I("EQUIP_CLAS_BITS_SEGUNDOS");
  p.EquipClasBitsDados = I("EQUIP_CLAS_BITS_DADOS");
  p.EquipClasBitsParada = Inteiro(F("EQUIP_CLAS_BITS_PARADA"));
  p.EquipClasParidade = Paridade(S("EQUIP_CLAS_PARIDADE"));
  p.EquipClasControleFluxo = ControleFluxo(S("EQUIP_CLAS_CONTROLE_FLUXO"));
  p.PosicaoInicialToucinho = static_cast<int16_t>(I("EQUIP_CLAS_INICIO_TOUCINHO"));
  p.TamanhoToucinho = static_cast<int16_t>(I("EQUIP_CLAS_TAMANHO_TOUCINHO"));
  p.PosicaoInicialLombo = static_cast<int16_t>(I("EQUIP_CLAS_INICIO_LOMBO"));
  p.TamanhoLombo = static_cast<int16_t>(I("EQUIP_CLAS_TAMANHO_LOMBO"));
  p.PosicaoCarneMagra = static_cast<int16_t>(I("EQUIP_CLAS_INICIO_PCM"));
  p.TamanhoCarneMagra = static_cast<int16_t>(I("EQUIP_CLAS_TAMANHO_PCM"));
  p.ComandoLeituraPrix = static_cast<int16_t>(I("COMANDO_LEITURA_BALANCA"));
  p.protocoloBalancaPrix = static_cast<int16_t>(I("PROTOCOLO_CAPTURA_PESO"));
  p.trocarProdBalancaZerada = static_cast<int16_t>(I("TROCAR_PROD_BALANCA_ZERADA"));
  p.protocoloCapturaPeso = static_cast<int16_t>(I("PROTOCOLO_CAPTURA_PESO"));
  p.portaImpressora1 = S("PORTA_IMPRESSORA_1");
  p.portaImpressora2 = S("PORTA_IMPRESSORA_2");
  p.balancaComunicacao = S("COMUNICACAO");
  p.balancaIP = S("IP");
  p.balancaIpPorta = I("IP_PORTA");
  p.terminalDIF = static_cast<int16_t>(I("TERMINAL_DIF"));
  p.detectar_porta_serial = static_cast<int16_t>(I("DETECTAR_PORTA_SERIAL"));
  p.id_parametro_balanca_item = db::Variant(R("ID_PARAMETRO_BALANCA_ITEM"));
  p.id_parametro_balanca = db::Variant(R("ID_PARAMETRO_BALANCA"));
}

void LeParametrizacaoPeriferico(int codigoEmpresa, const std::string& nomeEstacao,
                                TParametrizacaoPeriferico& p) {
  LocalizaParametrizacaoPeriferico(codigoEmpresa, nomeEstacao, 0, p);
}

std::string PastaTemporaria() {
  const std::string sistema = forms::SystemTempFolder();
  const std::string pasta = sistema.empty() ? forms::NativePath("C:\\TEMP\\VESKA\\") : sistema + "KOLBRITE/";
  forms::ForceDirectories(pasta);
  return forms::IncludeTrailingPathDelimiter(pasta);
}

bool PortaSerialExiste(const std::string& porta) {
  return devices::SerialPortAvailable(porta);
}

void GravaConfiguracaoPorta(QObject* porta, const std::string& pasta, const std::string& arquivo) {
  try {
    const std::string p = forms::Trim(pasta).empty() ? PastaTemporaria() : forms::NativePath(pasta);
    if (auto* com = dynamic_cast<devices::TComPort*>(porta))
      com->StoreSettings(forms::IncludeTrailingPathDelimiter(p) + arquivo);
  } catch (...) {
  }
}

void FechaPorta(QObject* porta) {
  if (auto* com = dynamic_cast<devices::TComPort*>(porta)) {
    if (!com->Connected()) return;
    GravaConfiguracaoPorta(com, "", kArquivoPortas);
    try {
      com->ClearBuffer(true, true);
    } catch (...) {
    }
    com->Close();
  } else if (auto* socket = dynamic_cast<devices::TClientSocket*>(porta)) {
    try {
      if (socket->Active()) socket->Close();
    } catch (...) {
    }
  }
}

bool ConfiguraPortaBalanca(QObject* porta, TParametrizacaoPeriferico p) {
  const std::string pasta = PastaTemporaria();
  FechaPorta(porta);
  if (auto* com = dynamic_cast<devices::TComPort*>(porta)) {
    std::string nome;
    if (p.Parametrizado) {
      nome = p.PortaComunicacao;
      com->SetPort(nome);
      AplicaVelocidade(
          *com, p.BitsSegundos,
          {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000});
      AplicaQuadro(*com, p.BitsDados, p.BitsParada, p.Paridade, p.ControleFluxo);
    } else {
      com->LoadSettings(pasta + kArquivoPortas);
      nome = com->Port();
    }
    if (nome.empty()) return false;
    try {
      if (PortaSerialExiste(nome)) {
        com->Open();
        com->ClearBuffer(true, true);
        return true;
      }
      Aviso("Porta de Comunicação parametrizada " + Aspas(nome) + " não existe ou está indisponível.");
    } catch (...) {
    }
    return false;
  }
  if (auto* socket = dynamic_cast<devices::TClientSocket*>(porta)) {
    try {
      socket->Close();
      QThread::msleep(250);
      socket->Host = p.balancaIP;
      socket->Port = p.balancaIpPorta;
      socket->Open();
    } catch (const std::exception& e) {
      Aviso("Não foi possível abrir a porta de comunicação \"" + p.balancaIP + ":" +
            std::to_string(p.balancaIpPorta) + "\r" + e.what());
    }
    return false;
  }
  Aviso("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
  return false;
}

bool ConfiguraPortaLeitor(QObject* porta, devices::TComDataPacket* pacote, TParametrizacaoPeriferico p) {
  const std::string pasta = PastaTemporaria();
  FechaPorta(porta);
  auto* com = dynamic_cast<devices::TComPort*>(porta);
  if (!com) {
    Aviso("Dispositivo desconhecido.\rEntre em contato com o suporte técnico!");
    return false;
  }
  if (!p.Parametrizado) {
    com->LoadSettings(pasta + kArquivoPortas);
    p.PortaComunicacaoLeitor = com->Port();
  }
  if (!PortaSerialExiste(p.PortaComunicacaoLeitor)) {
    Aviso("Leitor Serial parametrizado " + Aspas(p.PortaComunicacaoLeitor) +
          " não existe ou está indisponível.");
    return false;
  }
  if (p.Parametrizado) {
    com->SetPort(p.PortaComunicacaoLeitor);
    AplicaVelocidade(*com, p.BitsSegundosLeitor, {2400, 4800, 9600, 14400, 19200, 38400});
    AplicaQuadro(*com, p.BitsDadosLeitor, p.BitsParadaLeitor, p.ParidadeLeitor, p.ControleFluxoLeitor);
  }
  try {
    if (pacote) {
      pacote->SetComPort(com);
      pacote->StartString = p.StringInicioLeitor;
      pacote->StopString = p.StringFimLeitor;
    }
    com->Open();
    com->ClearBuffer(true, true);
    return true;
  } catch (...) {
    return false;
  }
}

std::string LePortaSerial(devices::TComPort& porta, const std::string& nomePorta) {
  try {
    porta.Close();
    porta.SetPort(nomePorta);
    porta.Open();
    std::string lido;
    for (int i = 0; i < 31 && lido.empty(); ++i) {
      QThread::msleep(4);
      lido = porta.ReadStr(1024);
    }
    return lido;
  } catch (const devices::EComPort&) {
    return std::string();
  }
}

void DetectaPortaBalanca(TParametrizacaoPeriferico p, devices::TComPort& porta) {
  if (p.detectar_porta_serial != 1) return;
  // The scale's port is the first one that delivers any text: a scale sending slowly, a byte
  // at a time, has shown only part of a frame by the first read.
  if (!LePortaSerial(porta, porta.Port()).empty()) return;
  for (int n = 1; n <= 20; ++n) {
    const std::string nome = "COM" + std::to_string(n);
    if (!LePortaSerial(porta, nome).empty()) {
      if (nome != p.PortaComunicacao) GravaPortaSerialBalanca(p, nome);
      return;
    }
  }
  forms::MessageDlg(
      "Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de "
      "Trabalho!!",
      forms::mtWarning, {forms::mbOK});
}

void GravaPortaSerialBalanca(TParametrizacaoPeriferico p, const std::string& porta) {
  if (forms::Trim(porta).empty()) return;
  db::TQuery q;
  q.DatabaseName = kBaseDados;
  q.SQL.Add("BEGIN");
  q.SQL.Add(
      "  veska_pcp.pkg_parametro_balanca_item.setar_porta_serial_balanca(:p_id_parametro_balanca_item, "
      ":p_porta);");
  q.SQL.Add("END;");
  q.ParamByName("p_id_parametro_balanca_item").SetAsFloat(p.id_parametro_balanca_item.AsFloat());
  q.ParamByName("p_porta").SetAsString(porta);
  q.ExecSQL();
}
