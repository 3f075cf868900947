#include "peripherals/U_EnvioPortaImpressora.h"

#include <cerrno>
#include <chrono>

#include "forms/core/Encoding.h"
#include "forms/core/StrUtils.h"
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
  const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(printers::WriteTimeout()).count();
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
    case ETIME:
      return "A impressora da porta " + porta + " recebeu os dados mas não confirmou a etiqueta em " +
             std::to_string(segundos) + " segundo(s).";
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
  throw EImpressoraSemResposta("Problemas ao enviar dados para a impressora ! " +
                               TextoFalhaImpressora(porta, codigo));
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

void EnviarTextoPortaImpressora(const std::string& texto, const std::string& porta) {
  if (forms::Trim(texto).empty()) return;
  const std::string falha = "Problemas ao abrir conexão com a porta " + porta + " da impressora !";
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
}
