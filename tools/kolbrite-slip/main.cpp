// kolbrite-slip: drives the bank-slip engine from the command line for support and tests.
//   kolbrite-slip code TITLE.json            the 44-digit code, the digitable line and the
//                                             nosso-número check digit, one a line
//   kolbrite-slip barcode TITLE.json OUT.png the interleaved 2 of 5 image of the code
//   kolbrite-slip remessa COLLECTION.json OUT the remittance file of the collection's titles
//   kolbrite-slip retorno FILE               the titles read from a return file (the report)
//   kolbrite-slip brcode --key KEY --name NAME --city CITY [--amount 0.00] [--txid ID] [--cep CEP]
//                 [--info TEXT]                a static PIX payload, one line
//   kolbrite-slip brcode --location URL --name NAME --city CITY   a dynamic PIX payload
//   kolbrite-slip pix TITLE.json --psp URL [--ca FILE] [--op OPERATION]   a PIX operation of the
//                 title (imediata, vencimento, location, consultar-location, consultar-cobranca)
//                 at the PSP; the client secret comes from KOLBRITE_PIX_CLIENT_SECRET
// Exit status: 0 done, 1 the engine refused (its message on stderr), 2 wrong usage.
#include <QCoreApplication>
#include <QImage>
#include <iostream>

#include "PixCommands.h"
#include "TituloJson.h"
#include "bankslip/cbCobranca.h"

namespace {

const char* const kUsage =
    "usage: kolbrite-slip code TITLE.json\n"
    "       kolbrite-slip barcode TITLE.json OUT.png\n"
    "       kolbrite-slip remessa COLLECTION.json OUT\n"
    "       kolbrite-slip retorno FILE\n"
    "       kolbrite-slip brcode --key KEY --name NAME --city CITY [--amount 0.00] [--txid ID] [--cep CEP] [--info TEXT]\n"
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

int Barcode(const std::string& file, const std::string& out) {
  TcbTitulo t;
  slipjson::LerTitulo(slipjson::LerArquivo(file), t);
  const QImage img = t.CodigoBarra()->Imagem();
  if (img.isNull() || !img.save(QString::fromStdString(out), "PNG"))
    throw forms::Exception(out + ": the image could not be written");
  return 0;
}

int Remessa(const std::string& file, const std::string& out) {
  TcbCobranca c;
  slipjson::LerCobranca(slipjson::LerArquivo(file), c);
  c.NomeArquivo = out;
  if (!c.GerarRemessa()) throw forms::Exception("the bank module produced no remittance file");
  return 0;
}

int Retorno(const std::string& file) {
  TcbCobranca c;
  c.NomeArquivo = file;
  if (!c.LerRetorno()) throw forms::Exception(file + ": no titles were read (fewer than three lines?)");
  for (const std::string& line : c.Relatorio()) std::cout << line << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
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
  }
}
