#include "peripherals/U_EnvioPortaImpressora.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>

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
         codigo == EPIPE || codigo == ETIME;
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
    case ENODEV:
      return "A porta " + porta + " não está configurada nesta estação.";
    case ENOENT:
    case ENXIO:
      return "O dispositivo da porta " + porta + " não existe ou está desligado.";
    case EACCES:
    case EPERM:
      return "Sem permissão para usar a porta " + porta + ".";
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
      return "A impressora da porta " + porta + " não aceitou a conexão.";
    default:
      return "A impressora da porta " + porta + " recusou os dados (código " + std::to_string(codigo) + ").";
  }
}

void SemRespostaImpressora(const std::string& porta, int codigo) {
  throw EImpressoraSemResposta(
      "Problemas ao enviar dados para a impressora ! " + TextoFalhaImpressora(porta, codigo), codigo);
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

// The ports left with an open format, one a line, in the label folder.
std::mutex& MutexFormatos() {
  static auto* m = new std::mutex;
  return *m;
}
std::string ArquivoFormatos() {
  const std::string pasta = forms::PrivateSubfolder(forms::SystemTempFolder(), "VESKA");
  return pasta.empty() ? std::string() : pasta + "portas_formato_aberto.txt";
}
std::set<std::string> LeFormatos() {
  std::set<std::string> portas;
  const std::string arquivo = ArquivoFormatos();
  if (arquivo.empty()) return portas;
  std::ifstream in(arquivo);
  for (std::string linha; std::getline(in, linha);)
    if (!forms::Trim(linha).empty()) portas.insert(forms::Trim(linha));
  return portas;
}
// A port as the mark names it: its name and where it leads now (a port configured to lead
// elsewhere since is another printer, whose format is not open).
std::string ChaveFormato(const std::string& porta) {
  const std::string nome = forms::Trim(porta);
  const auto alvo = printers::Resolve(nome);
  if (!alvo) return nome;
  switch (alvo->kind) {
    case printers::TargetKind::Device:
    case printers::TargetKind::File:
      return nome + "=" + alvo->path;
    case printers::TargetKind::Tcp:
      return nome + "=tcp:" + alvo->host + ":" + std::to_string(alvo->port);
    case printers::TargetKind::Cups:
      break;
  }
  return nome + "=cups:" + alvo->queue;
}

void GravaFormatos(const std::set<std::string>& portas) {
  const std::string arquivo = ArquivoFormatos();
  if (arquivo.empty()) return;
  std::ofstream out(arquivo, std::ios::trunc);
  for (const auto& p : portas) out << p << "\n";
}

void EsqueceFormatoAberto(const std::string& porta) {
  std::lock_guard lock(MutexFormatos());
  std::set<std::string> portas = LeFormatos();
  if (portas.erase(ChaveFormato(porta)) > 0) GravaFormatos(portas);
}

}  // namespace

void MarcaFormatoAberto(const std::string& porta) {
  std::lock_guard lock(MutexFormatos());
  std::set<std::string> portas = LeFormatos();
  if (portas.insert(ChaveFormato(porta)).second) GravaFormatos(portas);
}

bool FormatoAberto(const std::string& porta) {
  std::lock_guard lock(MutexFormatos());
  return LeFormatos().count(ChaveFormato(porta)) > 0;
}

void EnviarTextoPortaImpressora(const std::string& textoEtiqueta, const std::string& porta) {
  if (forms::Trim(textoEtiqueta).empty()) return;
  // A printer-command label after a cut one first ends the format the cut one left open.
  const bool fecha = TextoZPL(textoEtiqueta) && FormatoAberto(porta);
  const std::string texto = fecha ? "^XZ\r\n" + textoEtiqueta : textoEtiqueta;
  const std::string falha = "Problemas ao abrir conexão com a porta " + porta + " da impressora !";
  // The format is ended once this label's bytes all went out: here, or in the background when the
  // printer stopped past its limit and took the rest later. Until then (and when they fail on the
  // way) the port still counts as holding a cut label.
  std::optional<printers::DeliveryScope> encerrou;
  if (fecha)
    encerrou.emplace([porta](bool entregue) {
      if (entregue) EsqueceFormatoAberto(porta);
    });
  try {
    if (forms::UpperCase(porta) == "GENERIC") {
      if (!ImprimirRawSpooler("Generic", texto)) throw forms::Exception(falha);
    } else if (porta == "TSPRN") {
      const std::string impressora = ImpressoraAtual();
      if (impressora.empty()) throw forms::Exception(falha);
      printers::SendRaw(impressora, forms::ToWin1252(texto) + "\r\n");
    } else {
      // Only a mapped port, a configured printer or a printer queue can be reached.
      printers::SendRaw(porta, texto + "\r\n");
    }
  } catch (const printers::Error& e) {
    if (ImpressoraParada(e.Code())) SemRespostaImpressora(porta, e.Code());
    throw forms::Exception(falha);
  } catch (const std::exception&) {
    throw forms::Exception(falha);
  }
  if (fecha) EsqueceFormatoAberto(porta);
}
