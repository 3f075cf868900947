// Slip output: PDF files, slip images, the compensation-slip crop, the printer and the preview.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "../../../platform/printers/Listener.h"
#include "../../../platform/printers/PrivateCups.h"
#include "SlipFixture.h"
#include "bankslip/cbBoletoSaida.h"
#include "bankslip/cbPreencherBoleto.h"
#include "report/PreviewWidget.h"
#include "support/RealModal.h"
#include "support/TestPaths.h"

using slipfix::Titulo;

namespace {

std::string PdfInfo(const std::string& path) {
  QProcess p;
  p.start("pdfinfo", {QString::fromStdString(path)});
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

const char* const kPayload =
    "00020101021226830014br.gov.bcb.pix2561qrpix.example.com/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25"
    "520400005303986540512.345802BR5913FRIGORIFICO K6009SAO PAULO62070503***63047C10";

}  // namespace

TEST(SaidaTest, PdfHoldsOneA4PagePerPreparedPageInAPrivateFile) {
  struct Case {
    TImprimeComprovanteEntrega entrega;
    TImprimeFichaRegistro registro;
    const char* pages;
  } cases[] = {{aSim, tSim, "Pages:           2"},
               {aNao, tSim, "Pages:           1"},
               {aNao, tNao, "Pages:           1"}};
  for (const Case& c : cases) {
    auto t = Titulo("341");
    t->ImprimeComprovanteEntrega = c.entrega;
    t->ImprimeFichaRegistro = c.registro;
    std::vector<std::string> linhas = {"left over"};
    const std::string path = t->GerarPDF("", "A", linhas);
    EXPECT_EQ(path.rfind(PastaTemporariaPrivada(), 0), 0u);
    EXPECT_EQ(path.substr(path.size() - 4), ".pdf");
    EXPECT_EQ(linhas, std::vector<std::string>{"Não receber após o vencimento"});
    const std::string info = PdfInfo(path);
    EXPECT_NE(info.find(c.pages), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (!std::getenv("TMPDIR")) {
      struct stat dir {};
      ASSERT_EQ(stat(PastaTemporariaPrivada().c_str(), &dir), 0);
      EXPECT_EQ(dir.st_mode & 0777, 0700u);
    }
    std::filesystem::remove(path);
  }
}

TEST(SaidaTest, PdfFileNameKeepsSafeCharactersAndNeverOverwrites) {
  struct Case {
    const char* nosso;
    const char* documento;
    const char* prefixo;
  } cases[] = {{"../../etc/passwd", "NF 1;rm -rf", "TitetcpasswdNF1rm-rf"},
               {"123-4", "A/B\\C", "Tit123-4ABC"},
               {"1\n2\t3$(x)", "`id`", "Tit123xid"}};
  for (const Case& c : cases) {
    auto t = Titulo("341");
    t->NossoNumero = c.nosso;
    t->NumeroDocumento = c.documento;
    const std::string nome = NomeArquivoPDF(*t);
    EXPECT_EQ(nome.rfind(c.prefixo, 0), 0u) << nome;
    EXPECT_EQ(nome.find('/'), std::string::npos);
    EXPECT_EQ(nome.substr(nome.size() - 4), ".pdf");
  }
  // Two calls in the same second get two files; the first one is left as it was.
  forms::SetClock([] { return forms::EncodeDate(2026, 1, 2) + 0.5; });
  auto t = Titulo("341");
  std::vector<std::string> linhas;
  const std::string a = t->GerarPDF("", "A", linhas);
  const auto sizeA = std::filesystem::file_size(a);
  const std::string b = t->GerarPDF("", "A", linhas);
  forms::SetClock(nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(std::filesystem::file_size(a), sizeA);
  EXPECT_NE(b.find("Tit12345678NF1001"), std::string::npos);
  // A link planted under the next name is not followed.
  std::string next;
  const std::string stem = a.substr(0, a.size() - 4);
  const std::string victim = PastaTemporariaPrivada() + "victim.txt";
  { std::ofstream(victim) << "keep"; }
  std::filesystem::create_symlink(victim, stem + "-2.pdf");
  const std::string c = [&] {
    forms::SetClock([] { return forms::EncodeDate(2026, 1, 2) + 0.5; });
    std::string r = t->GerarPDF("", "A", linhas);
    forms::SetClock(nullptr);
    return r;
  }();
  EXPECT_EQ(c, stem + "-3.pdf");
  EXPECT_EQ(std::filesystem::file_size(victim), 4u);
  for (const std::string& f : {a, b, c, stem + "-2.pdf", victim}) std::filesystem::remove(f);
}

TEST(SaidaTest, RenderedQrAndBarcodeDecodeBackToTheTitlesData) {
  auto t = Titulo("341");
  t->EmissaoQrCode().Gerar = 1;
  t->QRCodePix().QrCode = kPayload;
  TBoleto l;
  PreencherBoleto(*t, l);
  l.Prepare();
  const QImage page = l.PageImage(1, 300);
  const report::PlacedBand* recibo = l.Page(1).FindBand("QRSubDetail1");
  ASSERT_NE(recibo, nullptr);
  // The QR of the payer's receipt, cut out of the page as printed: exactly the payload.
  const double k = 300.0 / 96;
  const QImage qr = page.copy(QRectF((38 + 381) * k, (recibo->top + 140) * k, 123 * k, 97 * k).toRect());
  EXPECT_EQ(slipfix::Decodificar(qr), kPayload);
  // The compensation slip image holds its own QR and the barcode.
  const QImage ficha = t->ImagemFichaCompensacao();
  EXPECT_EQ(slipfix::DecodificarTipo(ficha),
            std::string("QR-Code:") + kPayload + "\nI2/5:" + t->CodigoBarra()->Codigo + "\n");
}

TEST(SaidaTest, PdfAndSlipImageDecodeBackToTheTitlesData) {
  auto t = Titulo("341");
  t->EmissaoQrCode().Gerar = 1;
  t->QRCodePix().QrCode = kPayload;
  std::vector<std::string> linhas;
  const std::string path = t->GerarPDF("", "A", linhas);
  QTemporaryDir dir;
  QProcess p;
  p.start("pdftoppm",
          {"-r", "150", "-png", "-f", "1", "-l", "1", QString::fromStdString(path), dir.filePath("pg")});
  ASSERT_TRUE(p.waitForFinished(30000));
  std::filesystem::remove(path);
  const std::string raster = dir.filePath("pg-1.png").toStdString();
  for (const QImage& img : {QImage(QString::fromStdString(raster)), t->ImagemBoleto()}) {
    const std::string found = slipfix::DecodificarTipo(img);
    EXPECT_NE(found.find(std::string("QR-Code:") + kPayload + "\n"), std::string::npos) << found;
    EXPECT_NE(found.find("I2/5:" + t->CodigoBarra()->Codigo + "\n"), std::string::npos) << found;
  }
}

TEST(SaidaTest, CompensationSlipIsCutAtItsPlacedTop) {
  struct Case {
    TImprimeComprovanteEntrega entrega;
    TImprimeFichaRegistro registro;
    int top;  // 5 mm margin (18.9) and the bands above
  } cases[] = {{aNao, tNao, 18 + 367}, {aSim, tNao, 18 + 187 + 367}, {aNao, tSim, 18 + 367 + 339}};
  for (const Case& c : cases) {
    auto t = Titulo("341");
    t->ImprimeComprovanteEntrega = c.entrega;
    t->ImprimeFichaRegistro = c.registro;
    const QImage slip = t->ImagemBoleto();
    EXPECT_EQ(slip.size(), QSize(1587, 2245));  // A4 at twice the design resolution
    EXPECT_EQ(slip.format(), QImage::Format_Mono);
    const QImage ficha = t->ImagemFichaCompensacao();
    EXPECT_EQ(ficha.width(), 1587);
    EXPECT_NEAR(ficha.height(), 2245 - 2 * c.top, 3) << c.entrega << c.registro;
    EXPECT_EQ(slipfix::DecodificarTipo(ficha), "I2/5:" + t->CodigoBarra()->Codigo + "\n");
  }
  auto t = Titulo("341");
  t->ImprimeComprovanteEntrega = aSim;
  t->ImprimeFichaRegistro = tSim;
  EXPECT_THROW(t->ImagemFichaCompensacao(), forms::Exception);
  // The slip image itself holds the first page only.
  EXPECT_EQ(t->ImagemBoleto().height(), 2245);
}

TEST(SaidaTest, PreviewShowsTheChosenLayout) {
  std::vector<std::string> titles;
  std::vector<int> pages;
  report::Report::SetPreviewHook([&](QWidget& w) {
    auto& window = dynamic_cast<report::PreviewWindow&>(w);
    EXPECT_EQ(window.Viewer().Zoom(), report::ZoomMode::WholePage);  // zoomed to fit
    pages.push_back(window.Viewer().PageCount());
    titles.push_back(w.windowTitle().toStdString());
  });
  auto t = Titulo("341");
  t->Visualizar();
  std::vector<std::string> linhas;
  const std::string path = t->GerarPDF("V", "A", linhas);
  const std::string other = t->GerarPDF("X", "A", linhas);
  report::Report::SetPreviewHook(nullptr);
  EXPECT_EQ(titles.size(), 2u);
  EXPECT_EQ(pages, (std::vector<int>{1, 1}));
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::exists(other));
  std::filesystem::remove(path);
  std::filesystem::remove(other);
}

TEST(SaidaTest, PrintsOnANamedCupsQueue) {
  char pattern[] = "/tmp/kbslip.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  testsupport::PrinterListener laser, pdf;
  {
    testsupport::PrivateCups cups(dir / "cups", {{"LASER", laser.Port()}, {"PDF_VIRTUAL", pdf.Port()}},
                                  "LASER");
    ASSERT_TRUE(cups.Reachable());
    setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
    auto t = Titulo("341");
    t->Imprimir("LASER");
    const std::string job = laser.Received(0);
    EXPECT_EQ(job.rfind("%PDF", 0) == 0 || job.rfind("%!PS", 0) == 0, true) << job.substr(0, 16);
    EXPECT_EQ(SelecionarImpressoraPDF(), "PDF_VIRTUAL");
    std::vector<std::string> linhas;
    const std::string path = t->GerarPDF("I", "", linhas);
    EXPECT_FALSE(pdf.Received(0).empty());
    std::filesystem::remove(path);
    unsetenv("CUPS_SERVER");
  }
  std::filesystem::remove_all(dir);
}

TEST(SaidaTest, ModuloHsbcAddsThreeNumbers) {
  EXPECT_EQ(TcbTitulo::ModuloHsbc("1", "2", "3"), "6");
  EXPECT_THROW(TcbTitulo::ModuloHsbc("1", "x", "3"), forms::Exception);
}

TEST(SaidaTest, KolbriteSlipWritesPdfAndPng) {
  QTemporaryDir dir;
  const QString json = dir.filePath("t.json");
  {
    std::ofstream(json.toStdString()) << R"({
      "Cedente": {"Nome": "Frigorífico Kolbrite Ltda", "CodigoCedente": "12345",
                  "ContaBancaria": {"Banco": {"Codigo": "341"}, "CodigoAgencia": "57", "NumeroConta": "12345",
                                    "DigitoConta": "7"}},
      "Sacado": {"Nome": "João da Silva", "NumeroCPFCGC": "12345678909"},
      "Carteira": "110", "NossoNumero": "12345678", "NumeroDocumento": "NF1001",
      "DataVencimento": "2025-03-10", "ValorDocumento": "1234.56"})";
  }
  const QString bin = QString(KB_BINARY_DIR) + "/bin/kolbrite-slip";
  QProcess p;
  p.start(bin, {"pdf", json});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const std::string path = p.readAllStandardOutput().trimmed().toStdString();
  EXPECT_NE(PdfInfo(path).find("Pages:           1"), std::string::npos);
  std::filesystem::remove(path);

  const QString png = dir.filePath("ficha.png");
  p.start(bin, {"png", json, png, "--ficha", "--qrcode", kPayload});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_NE(slipfix::DecodificarTipo(QImage(png)).find("I2/5:34196101600001234561101234567880057123457000"),
            std::string::npos);

  p.start(bin, {"png", json});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 2);
}

// The slip window's "Salvar PDF", as the operator uses it (the button, the file dialog, its
// question before replacing a file): a new name or a regular file gets the whole PDF; a link, a
// pipe no one reads and a socket are refused by name in a message, left as they were, and the
// window stays open for another name.
TEST(SaidaTest, SalvarPdfOfTheSlipWindowWritesOnlyANewOrRegularFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::ofstream(path("alvo.txt")) << "alvo";
  std::ofstream(path("comum.pdf")) << "antes";
  ASSERT_EQ(::symlink(path("alvo.txt").c_str(), path("link.pdf").c_str()), 0);
  ASSERT_EQ(::mkfifo(path("fila.pdf").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = path("sock.pdf");
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  sockPath.copy(addr.sun_path, sockPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    const char* name;
    bool replaces;    // the file dialog asks before naming what exists
    const char* why;  // the refusal, or null when the PDF is written
  };
  const Case cases[] = {
      {"novo.pdf", false, nullptr},
      {"comum.pdf", true, nullptr},
      {"link.pdf", true, "é um link simbólico"},
      {"fila.pdf", true, "é um pipe (FIFO)"},
      {"sock.pdf", true, "é um socket"},
  };
  std::vector<std::string> refusals;
  kbtest::ModalWatch watch;
  kbtest::NextModal<report::PreviewWindow> preview([&](report::PreviewWindow& w) {
    auto* bar = w.findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    auto* save = qobject_cast<QAbstractButton*>(bar->widgetForAction(w.findChild<QAction*>("SavePdf")));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(kbtest::WaitUntil([&] { return save->isVisible(); })) << w.width() << " " << bar->width();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::optional<kbtest::NextModal<QMessageBox>> refused;
      kbtest::NextModal<QFileDialog> dialog([&](QFileDialog& d) {
        // The dialog's question comes first, then the window's refusal (arms take windows in the
        // order they were made).
        std::optional<kbtest::NextModal<QMessageBox>> replace;
        if (c.replaces)
          replace.emplace([](QMessageBox& box) { kbtest::Click(box.button(QMessageBox::Yes)); });
        if (c.why)
          refused.emplace([&](QMessageBox& box) {
            refusals.push_back(box.text().toStdString());
            kbtest::Click(box.button(QMessageBox::Ok));
          });
        auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        // The name as the operator leaves it in the field (typing it letter by letter would open
        // the field's completion list over the dialog).
        edit->setText(QString::fromStdString(path(c.name)));
        auto* buttons = d.findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        kbtest::Click(buttons->button(QDialogButtonBox::Save));
      });
      kbtest::Click(save);
      EXPECT_TRUE(w.isVisible());
    }
    kbtest::Click(qobject_cast<QAbstractButton*>(bar->widgetForAction(w.findChild<QAction*>("Close"))));
  });
  auto t = Titulo("341");
  t->Visualizar();
  ::close(sock);

  EXPECT_EQ(read(path("novo.pdf")).substr(0, 5), "%PDF-");
  EXPECT_EQ(read(path("comum.pdf")).substr(0, 5), "%PDF-");
  EXPECT_EQ(read(path("alvo.txt")), "alvo");
  std::vector<std::string> expected;
  for (const Case& c : cases)
    if (c.why) expected.push_back("Não foi possível gravar o arquivo " + path(c.name) + ": " + c.why);
  EXPECT_EQ(refusals, expected);
  struct stat st {};
  ASSERT_EQ(::lstat(path("link.pdf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(path("fila.pdf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(path("sock.pdf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // Nothing was left beside the names.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 6);
}
