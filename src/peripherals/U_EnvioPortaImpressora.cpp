#include "peripherals/U_EnvioPortaImpressora.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>

#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "forms/core/Encoding.h"
#include "forms/core/Folders.h"
#include "forms/core/StrUtils.h"
#include "peripherals/U_EtiquetaZPL.h"
#include "printers/Printers.h"
#include "printers/RawPrinter.h"

std::string ImpressoraAtual() {
  return printers::CurrentPrinter();
}

bool ImpressoraParada(int codigo) {
  return codigo == ETIMEDOUT || codigo == EBUSY || codigo == ECANCELED || codigo == ECONNRESET ||
         codigo == EPIPE || codigo == ETIME || codigo == printers::kDroppedAfterTaking ||
         codigo == printers::kJobNotPrinted || printers::Unreachable(codigo);
}

bool ParadaDaPorta(int codigo) {
  return codigo == ETIMEDOUT || codigo == ETIME || codigo == EBUSY ||
         codigo == printers::kDroppedAfterTaking || codigo == printers::kJobNotPrinted ||
         printers::Unreachable(codigo);
}

std::string TextoFalhaImpressora(const std::string& porta, int codigo) {
  switch (codigo) {
    case ETIMEDOUT: {
      // It stopped for longer than it is waited for.
      const auto limite = std::chrono::duration_cast<std::chrono::seconds>(printers::StopLimit()).count();
      return "A impressora da porta " + porta + " não recebeu dados em " + std::to_string(limite) +
             " segundo(s).";
    }
    case EBUSY:
      return "A impressora da porta " + porta + " está ocupada: ainda não recebeu todo o envio anterior.";
    case ECONNRESET:
    case EPIPE:
      return "A impressora da porta " + porta + " derrubou a conexão antes de confirmar a etiqueta.";
    case ETIME: {
      // It took the label and stopped before confirming it, for longer than it is waited for.
      const auto limite = std::chrono::duration_cast<std::chrono::seconds>(printers::StopLimit()).count();
      return "A impressora da porta " + porta + " recebeu os dados mas não confirmou a etiqueta em " +
             std::to_string(limite) + " segundo(s).";
    }
    case ECANCELED:
      return "O envio para a impressora da porta " + porta + " foi interrompido.";
    case printers::kDroppedAfterTaking:
      return "A impressora da porta " + porta +
             " recebeu toda a etiqueta e derrubou a conexão sem confirmá-la: ela pode não ter sido impressa.";
    case printers::kJobNotPrinted:
      return "A fila de impressão da porta " + porta +
             " não imprimiu a etiqueta (o trabalho foi abortado ou cancelado).";
    case EACCES:
    case EPERM:
      return "Sem permissão para usar a porta " + porta + ".";
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EIO:
    case ESHUTDOWN:
      return "O dispositivo da impressora da porta " + porta + " não responde (desconectado ou desligado?).";
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
      return "A impressora da porta " + porta + " não responde (desligada, reiniciando ou fora da rede?).";
    default:
      return "A impressora da porta " + porta + " recusou os dados (código " + std::to_string(codigo) + ").";
  }
}

void SemRespostaImpressora(const std::string& porta, int codigo, const std::string& impressora) {
  throw EImpressoraSemResposta(
      "Problemas ao enviar dados para a impressora ! " + TextoFalhaImpressora(porta, codigo), codigo,
      impressora.empty() ? porta : impressora);
}

bool ImprimirRawSpooler(const std::string& filtro, const std::string& texto) {
  // The printer is picked for this call only; the process's current printer stays.
  std::string impressora = ImpressoraAtual();
  const std::string procurado = forms::AnsiUpperCase(filtro);
  for (const auto& nome : printers::InstalledPrinters())
    if (forms::AnsiUpperCase(nome).find(procurado) != std::string::npos) {
      impressora = nome;
      break;
    }
  if (impressora.empty()) return false;
  printers::RawPrinter p;
  if (!p.Open(impressora)) return false;
  if (!p.StartDocument("Spooler Document Name", "RAW")) {
    p.Close();
    return false;
  }
  bool ok = p.StartPage() && p.Write(texto);
  ok = p.EndPage() && ok;
  ok = p.EndDocument() && ok;
  p.Close();
  return ok;
}

namespace {

// The open formats this process already discarded (by destination and mark time): a mark whose
// delete is still on its way is never acted on twice (a second discard could cancel a whole label
// the printer holds, not yet printed).
struct Descartados {
  std::mutex mutex;
  std::set<std::pair<std::string, double>> marcas;
};
Descartados& FormatosDescartados() {
  static auto* d = new Descartados;  // a label may be delivered while the process ends
  return *d;
}

db::Session* Sessao() {
  db::TDatabase* banco = db::TDatabase::Find("Data_Base");
  return banco && banco->Connected() ? &banco->GetSession() : nullptr;
}

// Where a port leads, as the mark names it: a network printer by its address (the same printer
// for every station), a device or a file by this station and its path, a queue by its name. A
// port configured to lead elsewhere since is another printer, whose format is not open.
std::string DestinoFormato(const std::string& porta) {
  const std::string nome = forms::Trim(porta);
  const auto alvo = printers::Resolve(nome);
  if (!alvo) return forms::UpperCase(NomeTerminal()) + ":" + nome;
  switch (alvo->kind) {
    case printers::TargetKind::Device:
    case printers::TargetKind::File:
      return forms::UpperCase(NomeTerminal()) + ":" + alvo->path;
    case printers::TargetKind::Tcp:
      return "tcp:" + alvo->host + ":" + std::to_string(alvo->port);
    case printers::TargetKind::Cups:
      break;
  }
  return "cups:" + alvo->queue;
}

// The mark of the printer's open format not discarded yet here: its time.
std::optional<double> MarcaAberta(const std::string& destino) {
  db::Session* sessao = Sessao();
  if (!sessao) return std::nullopt;
  try {
    auto st = sessao->Prepare(
        "SELECT DATA_REGISTRO FROM VESKA_VEN.IMPRESSORA_FORMATO_ABERTO WHERE DESTINO = :destino");
    st->Bind({{"destino", destino}});
    if (!st->Step()) return std::nullopt;
    const double data = st->Column(0).AsFloat();
    Descartados& d = FormatosDescartados();
    std::lock_guard lock(d.mutex);
    if (d.marcas.count({destino, data})) return std::nullopt;
    return data;
  } catch (const std::exception&) {
    // A database that does not answer now: the label goes as it is.
    return std::nullopt;
  }
}

// That mark's format was discarded: it goes, outside any unit another thread has open (undoing
// that one must not bring it back), and this process never acts on it again.
void EsqueceMarca(const std::string& destino, double data) {
  {
    Descartados& d = FormatosDescartados();
    std::lock_guard lock(d.mutex);
    d.marcas.insert({destino, data});
  }
  db::Session* sessao = Sessao();
  if (!sessao) return;
  sessao->OutsideTransaction([sessao, destino, data] {
    try {
      sessao->Execute(
          "DELETE FROM VESKA_VEN.IMPRESSORA_FORMATO_ABERTO WHERE DESTINO = :destino AND DATA_REGISTRO = "
          ":data",
          {{"destino", destino}, {"data", db::Variant::DateTime(data)}});
    } catch (const std::exception&) {
    }
  });
}

}  // namespace

void MarcaFormatoAberto(const std::string& porta) {
  db::Session* sessao = Sessao();
  if (!sessao) return;
  const std::string destino = DestinoFormato(porta);
  sessao->OutsideTransaction([sessao, destino, porta] {
    try {
      sessao->Atomically([&] {
        sessao->Execute("DELETE FROM VESKA_VEN.IMPRESSORA_FORMATO_ABERTO WHERE DESTINO = :destino",
                        {{"destino", destino}});
        sessao->Execute(
            "INSERT INTO VESKA_VEN.IMPRESSORA_FORMATO_ABERTO (DESTINO, PORTA, NOME_TERMINAL, DATA_REGISTRO) "
            "VALUES (:destino, :porta, :terminal, SYSDATE)",
            {{"destino", destino}, {"porta", forms::Trim(porta)}, {"terminal", NomeTerminal()}});
      });
    } catch (const std::exception&) {
      // The exit's warning still tells the operator which port holds the cut label.
    }
  });
}

bool FormatoAberto(const std::string& porta) {
  return MarcaAberta(DestinoFormato(porta)).has_value();
}

std::string TextoParaImpressora(const std::string& impressora, const std::string& texto,
                                std::function<void()>& aoEntregar) {
  aoEntregar = nullptr;
  if (!TextoZPL(texto)) return texto;
  const std::string destino = DestinoFormato(impressora);
  const std::optional<double> marca = MarcaAberta(destino);
  if (!marca) return texto;
  aoEntregar = [destino, data = *marca] { EsqueceMarca(destino, data); };
  // "~JA" (cancel all) takes effect as it arrives, inside the cut format too: what the printer
  // holds of it is discarded, never printed.
  return "~JA\r\n" + texto;
}

void EnviarTextoPortaImpressora(const std::string& textoEtiqueta, const std::string& porta) {
  if (forms::Trim(textoEtiqueta).empty()) return;
  const bool generico = forms::UpperCase(porta) == "GENERIC";
  const std::string impressora = porta == "TSPRN" ? ImpressoraAtual() : porta;
  // A printer-command label after a cut one first discards the format the cut one left open.
  std::function<void()> descartou;
  const std::string texto =
      generico ? textoEtiqueta : TextoParaImpressora(impressora, textoEtiqueta, descartou);
  const std::string falha = "Problemas ao abrir conexão com a porta " + porta + " da impressora !";
  // The open format is discarded once this label's bytes all went out: here, or in the background
  // when the printer stopped past its limit and took the rest later. Until then (and when they
  // fail on the way) the printer still counts as holding a cut label.
  std::optional<printers::DeliveryScope> entrega;
  if (descartou)
    entrega.emplace([descartou](printers::Outcome o) {
      if (o != printers::Outcome::Failed) descartou();
    });
  try {
    if (generico) {
      if (!ImprimirRawSpooler("Generic", texto)) throw forms::Exception(falha);
    } else if (porta == "TSPRN") {
      if (impressora.empty()) throw forms::Exception(falha);
      printers::SendRaw(impressora, forms::ToWin1252(texto) + "\r\n");
    } else {
      // Only a mapped port, a configured printer or a printer queue can be reached.
      printers::SendRaw(porta, texto + "\r\n");
    }
  } catch (const printers::Error& e) {
    if (ImpressoraParada(e.Code())) SemRespostaImpressora(porta, e.Code(), impressora);
    throw forms::Exception(falha);
  } catch (const std::exception&) {
    throw forms::Exception(falha);
  }
  if (descartou) descartou();
}
