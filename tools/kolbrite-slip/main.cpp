// kolbrite-slip: drives the bank-slip engine from the command line for support and tests.
//   kolbrite-slip code TITLE.json            the 44-digit code, the digitable line and the
//                                             nosso-número check digit, one a line
//   kolbrite-slip barcode TITLE.json OUT.png the interleaved 2 of 5 image of the code
//   kolbrite-slip pdf TITLE.json [--qrcode PAYLOAD]
//                                             the slip as a PDF file of its own in the user's
//                                             temporary folder; prints its path
//   kolbrite-slip png TITLE.json OUT.png [--ficha] [--qrcode PAYLOAD]
//                                             the first page of the slip (or, with --ficha, the
//                                             compensation slip) as a monochrome image; PAYLOAD
//                                             must be a PIX BR Code (its CRC included)
//   kolbrite-slip remessa COLLECTION.json OUT the remittance file of the collection's titles
//   kolbrite-slip retorno FILE               the titles read from a return file (the report)
//   kolbrite-slip brcode --key KEY --name NAME --city CITY [--amount 0.00] [--txid ID] [--cep CEP]
//                 [--info TEXT]                a static PIX payload, one line
//   kolbrite-slip brcode --location URL --name NAME --city CITY   a dynamic PIX payload
//   kolbrite-slip pix TITLE.json --psp URL [--ca FILE] [--op OPERATION]   a PIX operation of the
//                 title (imediata, vencimento, location, consultar-location, consultar-cobranca)
//                 at the PSP; the client secret comes from KOLBRITE_PIX_CLIENT_SECRET
// Exit status: 0 done, 1 the engine refused or failed (its message on stderr), 2 wrong usage.
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <iostream>
#include <memory>
#include <new>

#include "PixCommands.h"
#include "TituloJson.h"
#include "bankslip/cbCobranca.h"
#include "forms/core/OutputFile.h"
#include "pix/BRCode.h"

namespace {

const char* const kUsage =
    "usage: kolbrite-slip code TITLE.json\n"
    "       kolbrite-slip barcode TITLE.json OUT.png\n"
    "       kolbrite-slip pdf TITLE.json [--qrcode PAYLOAD]\n"
    "       kolbrite-slip png TITLE.json OUT.png [--ficha] [--qrcode PAYLOAD]\n"
    "       kolbrite-slip remessa COLLECTION.json OUT\n"
    "       kolbrite-slip retorno FILE\n"
    "       kolbrite-slip brcode --key KEY --name NAME --city CITY [--amount 0.00] [--txid ID] [--cep CEP] "
    "[--info TEXT]\n"
    "       kolbrite-slip brcode --location URL --name NAME --city CITY\n"
    "       kolbrite-slip pix TITLE.json --psp URL [--ca FILE] [--op OPERATION]\n";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

int Code(const std::string& file) {
  TcbTitulo t;
  slipjson::LerTitulo(slipjson::LerArquivo(file), t);
  auto cb = t.CodigoBarra();
  std::cout << cb->Codigo << "\n" << cb->LinhaDigitavel() << "\n" << t.DigitoNossoNumero() << "\n";
  return 0;
}

// The image as a PNG file at out (forms::WriteOutputFile: written whole, never over a link, a
// pipe or a device).
void GravarPng(const QImage& img, const std::string& out) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (img.isNull() || !img.save(&buffer, "PNG"))
    throw forms::Exception(out + ": a imagem não pôde ser feita");
  forms::WriteOutputFile(out, png.toStdString());
}

int Barcode(const std::string& file, const std::string& out) {
  forms::CheckOutputFile(out);
  TcbTitulo t;
  slipjson::LerTitulo(slipjson::LerArquivo(file), t);
  GravarPng(t.CodigoBarra()->Imagem(), out);
  return 0;
}

// The title of a file, with the PIX payload of --qrcode when given; false on wrong options.
bool TituloDe(const std::vector<std::string>& a, size_t from, TcbTitulo& t, bool& ficha) {
  slipjson::LerTitulo(slipjson::LerArquivo(a[1]), t);
  for (size_t i = from; i < a.size(); ++i) {
    if (a[i] == "--ficha") {
      ficha = true;
    } else if (a[i] == "--qrcode" && i + 1 < a.size()) {
      // The slip's QR is what a payer's app pays: a PIX BR Code, its CRC included.
      const std::string erro = pix::ValidarBRCode(a[i + 1]);
      if (!erro.empty()) throw forms::Exception("--qrcode não é um BR Code PIX válido: " + erro);
      t.EmissaoQrCode().Gerar = 1;
      t.QRCodePix().QrCode = a[++i];
    } else {
      return false;
    }
  }
  return true;
}

int Pdf(const std::vector<std::string>& a) {
  TcbTitulo t;
  bool ficha = false;
  if (!TituloDe(a, 2, t, ficha) || ficha) return Usage();
  std::vector<std::string> lines;
  std::cout << t.GerarPDF("", "A", lines) << "\n";
  return 0;
}

int Png(const std::vector<std::string>& a) {
  if (a.size() < 3) return Usage();
  forms::CheckOutputFile(a[2]);
  TcbTitulo t;
  bool ficha = false;
  if (!TituloDe(a, 3, t, ficha)) return Usage();
  GravarPng(ficha ? t.ImagemFichaCompensacao() : t.ImagemBoleto(), a[2]);
  return 0;
}

int Remessa(const std::string& file, const std::string& out) {
  forms::CheckOutputFile(out);
  TcbCobranca c;
  slipjson::LerCobranca(slipjson::LerArquivo(file), c);
  c.NomeArquivo = out;
  if (!c.GerarRemessa()) throw forms::Exception("o módulo do banco não gerou o arquivo remessa");
  return 0;
}

int Retorno(const std::string& file) {
  TcbCobranca c;
  c.NomeArquivo = file;
  if (!c.LerRetorno())
    throw forms::Exception(file + ": o arquivo tem menos de três linhas; nenhum título foi lido");
  // Title by title: a return file of some hundred thousand titles is never held as one report.
  c.Relatorio([](const std::vector<std::string>& parte) {
    for (const std::string& line : parte) std::cout << line << "\n";
  });
  return 0;
}

int Comando(const std::vector<std::string>& a) {
  try {
    if (a.size() >= 2 && a[0] == "pdf") return Pdf(a);
    if (a.size() >= 3 && a[0] == "png") return Png(a);
    if (a.size() == 2 && a[0] == "code") return Code(a[1]);
    if (a.size() == 3 && a[0] == "barcode") return Barcode(a[1], a[2]);
    if (a.size() == 3 && a[0] == "remessa") return Remessa(a[1], a[2]);
    if (a.size() == 2 && a[0] == "retorno") return Retorno(a[1]);
    if (!a.empty() && a[0] == "brcode") return slippix::BrCode(a);
    if (!a.empty() && a[0] == "pix") return slippix::Pix(a);
    return Usage();
  } catch (const forms::Exception& e) {
    std::cerr << "kolbrite-slip: " << e.Message() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "kolbrite-slip: não há memória para esta entrada\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kolbrite-slip: " << e.what() << "\n";
    return 1;
  } catch (...) {
    std::cerr << "kolbrite-slip: falha inesperada\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  // The slip layouts draw text: they need the GUI application (offscreen without a display).
  const bool grafico = !a.empty() && (a[0] == "pdf" || a[0] == "png");
  if (grafico && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app =
      grafico ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  return Comando(a);
}
