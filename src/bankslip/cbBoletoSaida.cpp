// Output of a title's slip: preview, printer, PDF file and the slip images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "bankslip/cbBoletoSaida.h"
#include "bankslip/cbPreencherBoleto.h"
#include "forms/core/Folders.h"
#include "forms/core/SysUtils.h"
#include "report/Printing.h"

namespace {

// Letters, digits, "-" and "_" of a text that goes into a file name; everything else dropped.
std::string SoSeguros(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_')
      out += static_cast<char>(c);
  return out;
}

}  // namespace

std::string PastaTemporariaPrivada() {
  const std::string dir = forms::SystemTempFolder();
  if (dir.empty())
    throw forms::Exception("A pasta temporária do usuário não está disponível ou não é privada");
  return dir;
}

std::string NomeArquivoPDF(const TcbTitulo& t) {
  const std::string agora = forms::DateTimeToStr(forms::Now());
  std::string digits;
  for (char c : agora)
    if (c >= '0' && c <= '9') digits += c;
  return "Tit" + SoSeguros(t.NossoNumero) + SoSeguros(t.NumeroDocumento) + digits + ".pdf";
}

int CriarArquivoExclusivo(const std::string& pasta, const std::string& nome, std::string& caminho) {
  const std::string stem = nome.substr(0, nome.size() - 4);
  for (int n = 0; n < 1000; ++n) {
    caminho = pasta + (n == 0 ? nome : stem + "-" + std::to_string(n) + ".pdf");
    const int fd = open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST)
      throw forms::Exception("Não foi possível criar o arquivo " + caminho + ": " + std::strerror(errno));
  }
  throw forms::Exception("Não foi possível criar o arquivo " + pasta + nome);
}

std::string SelecionarImpressoraPDF() {
  for (const QString& name : report::Printing().PrinterNames())
    if (name.toUpper().contains(QLatin1String("PDF"))) return name.toStdString();
  return "";
}

void SalvarPDF(TLayoutBoleto& layout, int fd, const std::string& caminho) {
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw forms::Exception("Não foi possível gravar o arquivo " + caminho);
  }
  layout.Prepare();
  layout.ExportPdf(file);
}

void TcbTitulo::Visualizar() {
  auto layout = CriarBoletoPreenchido(*this);
  layout->Preview();
}

void TcbTitulo::Imprimir(const std::string& impressora) {
  auto layout = CriarBoletoPreenchido(*this);
  layout->PrintToPrinter(impressora.empty() ? layout->PrinterName : impressora);
}

std::string TcbTitulo::GerarPDF(const std::string& Operacao, const std::string& OrigemGeracao,
                                std::vector<std::string>& MensagemInstrucao) {
  const std::string pasta = PastaTemporariaPrivada();
  auto layout = CriarBoletoPreenchido(*this);
  MensagemInstrucao = layout->M("txtInstrucoes").Lines;
  if (OrigemGeracao != "A") {
    const std::string pdf = SelecionarImpressoraPDF();
    if (!pdf.empty()) layout->PrinterName = pdf;
  }
  std::string caminho;
  const int fd = CriarArquivoExclusivo(pasta, NomeArquivoPDF(*this), caminho);
  try {
    SalvarPDF(*layout, fd, caminho);
    if (!Operacao.empty() && Operacao[0] == 'I')
      layout->PrintToPrinter(layout->PrinterName);
    else if (!Operacao.empty() && Operacao[0] == 'V')
      layout->Preview();
  } catch (...) {
    ::unlink(caminho.c_str());
    throw;
  }
  return caminho;
}

// The slip images are drawn at twice the design resolution (192 dpi): at one pixel per design
// pixel the PIX QR's modules would be less than two pixels wide and not read back reliably.
constexpr double kDpiImagem = 192;

QImage TcbTitulo::ImagemBoleto() {
  TBoleto layout;
  PreencherBoleto(*this, layout);
  layout.Prepare();
  return layout.PageImage(1, kDpiImagem, true);
}

QImage TcbTitulo::ImagemFichaCompensacao() {
  TBoleto layout;
  PreencherBoleto(*this, layout);
  layout.Prepare();
  const report::PlacedBand* band = layout.Page(1).FindBand("bandDetalhe");
  if (!band)
    throw forms::Exception(
        "A ficha de compensação não cabe na primeira página do boleto (comprovante de entrega e ficha de "
        "registro juntos)");
  const QImage page = layout.PageImage(1, kDpiImagem, true);
  const int top = static_cast<int>(band->top * kDpiImagem / 96);
  // The page's whole width from the band's top down, unscaled: stretching the strip between the
  // margins to the page's width would change the bar widths and spoil the barcode.
  return page.copy(0, top, page.width(), page.height() - top);
}

std::string TcbTitulo::ModuloHsbc(const std::string& Valor1, const std::string& Valor2,
                                  const std::string& Valor3) {
  return forms::FloatToStr(forms::StrToFloat(Valor1) + forms::StrToFloat(Valor2) + forms::StrToFloat(Valor3));
}
