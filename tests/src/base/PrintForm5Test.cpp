// The report window base: guarded clicks, the preview window, the export dialog and the
// exports to spreadsheet, CSV and PDF.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "base/C_Print_Form5.h"
#include "base/U_Preview.h"
#include "base/U_RelatorioExportar.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "report/DataSetSource.h"
#include "support/MessageOf.h"
#include "support/TestPaths.h"

namespace {

// One entry of a zip file (an xlsx workbook), inflated.
std::string ZipEntry(const QString& zipPath, const std::string& name) {
  QFile f(zipPath);
  if (!f.open(QIODevice::ReadOnly)) return "";
  const QByteArray zip = f.readAll();
  auto u16 = [&](qsizetype at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8);
  };
  auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
  qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (eocd < 0) return "";
  qsizetype at = u32(eocd + 16);
  for (uint32_t i = 0, n = u16(eocd + 10); i < n; ++i) {
    const uint32_t method = u16(at + 10), csize = u32(at + 20), usize = u32(at + 24);
    const uint32_t nameLen = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32), local = u32(at + 42);
    const std::string entry = zip.mid(at + 46, nameLen).toStdString();
    at += 46 + nameLen + extra + comment;
    if (entry != name) continue;
    const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
    if (method == 0) return zip.mid(data, csize).toStdString();
    std::string out(usize, '\0');
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
    z.avail_in = csize;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = usize;
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return out;
  }
  return "";
}

// A message box with its text, caption (when given) and answer.
forms::ScriptedDialogPresenter::Expectation Box(const std::string& text, const std::string& caption,
                                                int answer,
                                                std::optional<forms::TMsgDlgType> type = std::nullopt) {
  forms::ScriptedDialogPresenter::Expectation e;
  e.kind = forms::DialogKind::MessageBox;
  e.text = text;
  if (!caption.empty()) e.caption = caption;
  e.type = type;
  e.answer = answer;
  return e;
}

struct PrintForm5Test : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<db::Session> session;
  std::unique_ptr<db::TDatabase> database;
  std::unique_ptr<db::TQuery> query;
  std::unique_ptr<forms::ScriptedDialogPresenter> dialogs;
  std::vector<std::string> opened;
  std::vector<std::string> errors;

  void SetUp() override {
    dialogs =
        std::make_unique<forms::ScriptedDialogPresenter>([](const std::string& m) { ADD_FAILURE() << m; });
    forms::ModalHooks::SetUnhooked([](forms::TForm& f) { ADD_FAILURE() << "unexpected modal " << f.Name(); });
    forms::Application::Instance().SetOnException(
        [this](const std::exception& e) { errors.push_back(e.what()); });
    TF_Print_Form5::SetFileOpener([this](const std::string& p) {
      opened.push_back(p);
      return true;
    });
    session = db::Session::Open(Path("erp.db"), nullptr, "OPERADOR");
    session->ExecuteRaw(
        "CREATE TABLE CAIXA (ID NUMBER(10), NOME VARCHAR2(40), PESO NUMBER(12,3), DATA DATE);"
        "INSERT INTO CAIXA VALUES (1, 'Alcatra; especial', 20.5, 46000);"
        "INSERT INTO CAIXA VALUES (2, 'Açougue O''Brien', NULL, 46001.25);"
        "INSERT INTO CAIXA VALUES (3, 'Picanha', 19.125, NULL);");
    database = std::make_unique<db::TDatabase>("Database1");
    database->SetDatabaseName("Data_Base");
    database->SetHandle(session.get());
    query = std::make_unique<db::TQuery>("Q_Registro");
    query->DatabaseName = "Data_Base";
    query->SQL.Add("SELECT ID, NOME, PESO, DATA FROM CAIXA ORDER BY ID");
    query->Open();
  }
  void TearDown() override {
    if (dialogs) dialogs->VerifyAllShown();
    dialogs.reset();
    TF_Print_Form5::SetFileOpener(nullptr);
    forms::ModalHooks::SetUnhooked(nullptr);
    forms::Application::Instance().SetOnException(nullptr);
    query.reset();
    database.reset();
    session.reset();
  }
  std::string Path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
  static std::string Read(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<none>");
  }

  // A one-page report of the query.
  std::unique_ptr<report::Report> Report() {
    auto r = std::make_unique<report::Report>("ppRelatorio");
    source_ = std::make_unique<report::DataSetSource>(*query);
    r->Source = source_.get();
    auto& title = r->AddBand("Title", report::BandKind::Title).Add<report::Label>("Titulo");
    title.Caption = "Relatório de Caixas";
    title.Width = 300;
    auto& nome = r->AddBand("Detail", report::BandKind::Detail).Add<report::DataText>("Nome");
    nome.Field = "NOME";
    nome.Width = 300;
    return r;
  }
  std::unique_ptr<report::DataSetSource> source_;
};

}  // namespace

TEST_F(PrintForm5Test, GuardedButtonRunsItsHandlerOnceAndClearsTheGuardOnFailure) {
  TF_Print_Form5 form;
  int runs = 0;
  form.EventoVisualizaFilho = [&] {
    ++runs;
    form.B_Visualiza->click();  // the second click of a double click arrives while the first runs
    EXPECT_TRUE(form.BotaoClicado);
  };
  form.B_Visualiza->click();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(form.BotaoClicado);

  form.EventoImprimeFilho = [&] { throw forms::Exception("falhou"); };
  form.B_Imprime->click();
  EXPECT_EQ(errors, std::vector<std::string>{"falhou"});
  EXPECT_FALSE(form.BotaoClicado);
  form.B_Visualiza->click();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(form.windowTitle(), "Relatorio");
}

TEST_F(PrintForm5Test, PdfExportAsksBeforeReplacingAFile) {
  TF_Print_Form5 form;
  auto r = Report();
  const std::string pdf = Path("caixas.pdf");
  {
    QFile f(QString::fromStdString(pdf));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("antigo");
  }
  const char* question = "O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?";
  dialogs->Expect(forms::mtWarning, question, forms::mrNo);
  form.exportar_pdf(*r, pdf);
  EXPECT_EQ(Read(pdf), "antigo");

  dialogs->Expect(forms::mtWarning, question, forms::mrYes);
  dialogs->Expect(forms::mtInformation, "Relatório exportado com sucesso", forms::mrOk);
  form.exportar_pdf(*r, pdf);
  EXPECT_EQ(Read(pdf).substr(0, 4), "%PDF");
  QProcess p;
  p.start("pdftotext", {QString::fromStdString(pdf), "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Relatório de Caixas"));
  EXPECT_TRUE(text.contains("Açougue O'Brien"));
}

TEST_F(PrintForm5Test, CsvTakesTheNamedFieldsFromTheCurrentRecord) {
  TF_Print_Form5 form;
  query->Next();  // from the second record on
  const std::string csv = Path("caixas.csv");
  form.exportar_csv_filtro_fields(
      *query, csv,
      R"([{"campo":"NOME","descricao":"Descrição"},{"campo":"NAO_EXISTE","descricao":"Nada"},)"
      R"({"campo":"nome","descricao":"Caixa errada"},{"campo":"ID","descricao":"Código"}])");
  EXPECT_EQ(Read(csv),
            "\xEF\xBB\xBF"
            "Descrição;Código;\r\nAçougue O'Brien;2;\r\nPicanha;3;\r\n");

  query->First();
  form.exportar_csv_filtro_fields(*query, csv, R"([{"campo":"NOME","descricao":"Nome"}])");
  EXPECT_EQ(Read(csv),
            "\xEF\xBB\xBF"
            "Nome;\r\nAlcatra especial;\r\nAçougue O'Brien;\r\nPicanha;\r\n");

  query->First();
  try {
    form.exportar_csv_filtro_fields(*query, Path("nao/existe.csv"),
                                    R"([{"campo":"NOME","descricao":"Nome"}])");
    FAIL() << "no error";
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message().rfind("Erro ao Gerar Arquivo!\r", 0), 0u) << e.Message();
  }
}

TEST_F(PrintForm5Test, SpreadsheetHasAHeaderRowAndTrueCells) {
  TF_Print_Form5 form;
  const std::string xlsx = Path("caixas.xlsx");
  const char* done = "Exportação concluída! \r\nDeseja visualizar a planilha?";
  dialogs->Expect(Box(done, ".:: Processo Concluído ::.", forms::IDNO));
  form.exportar_excel2(*query, xlsx);
  EXPECT_TRUE(opened.empty());

  const QString file = QString::fromStdString(xlsx);
  const std::string book = ZipEntry(file, "xl/workbook.xml");
  EXPECT_NE(book.find("name=\"Relatório\""), std::string::npos) << book;
  EXPECT_NE(book.find("name=\"Sheet2\""), std::string::npos) << book;
  const std::string strings = ZipEntry(file, "xl/sharedStrings.xml");
  for (const char* s : {"ID", "NOME", "PESO", "DATA", "Alcatra; especial", "Açougue O'Brien"})
    EXPECT_NE(strings.find(s), std::string::npos) << s << " in " << strings;
  const std::string sheet = ZipEntry(file, "xl/worksheets/sheet1.xml");
  // Numbers, integers and dates are numeric cells; dates carry a date style; the empty weight
  // and date have no cell.
  EXPECT_NE(sheet.find("<c r=\"C2\"><v>20.5</v></c>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"A2\" s=\"1\"><v>1</v></c>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"D2\" s=\"2\"><v>46000</v></c>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<c r=\"D3\" s=\"3\"><v>46001.25</v></c>"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("r=\"C3\""), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("r=\"D4\""), std::string::npos) << sheet;
  const std::string styles = ZipEntry(file, "xl/styles.xml");
  EXPECT_NE(styles.find("<numFmt numFmtId=\"165\" formatCode=\"dd/mm/yyyy\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<xf numFmtId=\"165\""), std::string::npos) << styles;

  // Chosen columns fill the sheet from the first column; Yes opens the file.
  dialogs->Expect(Box(done, "", forms::IDYES));
  form.exportar_excel_filtro_fields(*query, ",DATA,NOME,", xlsx);
  EXPECT_EQ(opened, std::vector<std::string>{xlsx});
  const std::string chosen = ZipEntry(file, "xl/worksheets/sheet1.xml");
  EXPECT_NE(chosen.find("<c r=\"B2\" s=\"1\"><v>46000</v></c>"), std::string::npos) << chosen;
  EXPECT_EQ(chosen.find("r=\"C1\""), std::string::npos) << chosen;

  // A file that cannot be written: the message, no exception.
  dialogs->Expect(
      forms::mtInformation,
      "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.",
      forms::mrOk);
  form.exportar_excel2(*query, Path("nao/existe.xlsx"));
}

TEST_F(PrintForm5Test, WorkbookOfTheSpreadsheetProgramAndOpeningFailure) {
  TF_Print_Form5 form;
  const std::string xlsx = Path("auto.xlsx");
  dialogs->Expect(forms::mtInformation, "Relatório exportado com sucesso", forms::mrOk);
  form.exportar_excel(*query, xlsx, 2);
  const std::string sheet = ZipEntry(QString::fromStdString(xlsx), "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<c r=\"A4\"><v>3</v></c>"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("r=\"C1\""), std::string::npos) << sheet;  // two columns only
  EXPECT_NE(sheet.find("<col min=\"2\" max=\"2\" width=\""), std::string::npos) << sheet;

  // More columns than the query has fields: a clear error, and no file is written.
  const std::string extra = Path("extra.xlsx");
  try {
    form.exportar_excel(*query, extra, query->FieldCount() + 1);
    ADD_FAILURE() << "no error";
  } catch (const forms::Exception& e) {
    EXPECT_EQ(e.Message(), "Erro ao Gerar Arquivo!\rNúmero de colunas (" +
                               std::to_string(query->FieldCount() + 1) +
                               ") maior que o número de campos da consulta (" +
                               std::to_string(query->FieldCount()) + ").");
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(extra)));

  TF_Print_Form5::SetFileOpener([](const std::string&) { return false; });
  dialogs->Expect(
      Box("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes "
          "softwares estão instalado!",
          ".:: Advertência ::.", forms::IDOK, forms::mtWarning));
  form.AbreArquivoPlanilha(xlsx);
}

// Every export follows the rule of output files: a link, a pipe no one reads or a folder at the
// path is refused by name before the question to replace it and before anything is made; what
// the path names is left as it was, and no file is left beside it.
TEST_F(PrintForm5Test, ExportsRefuseWhatIsNoRegularFile) {
  TF_Print_Form5 form;
  auto r = Report();
  const std::string alvo = Path("alvo.txt");
  {
    QFile f(QString::fromStdString(alvo));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("alvo");
  }
  ASSERT_EQ(::symlink(alvo.c_str(), Path("link.out").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("fila.out").c_str(), 0600), 0);
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(Path("pasta.out"))));
  const QStringList before =
      QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  struct Export {
    const char* name;
    std::function<void(const std::string&)> run;
    const char* prefix;  // of the message
  };
  const Export exports[] = {
      {"pdf", [&](const std::string& p) { form.exportar_pdf(*r, p); }, ""},
      {"excel", [&](const std::string& p) { form.exportar_excel(*query, p, 2); }, ""},
      {"excel2", [&](const std::string& p) { form.exportar_excel2(*query, p); }, ""},
      {"csv",
       [&](const std::string& p) {
         form.exportar_csv_filtro_fields(*query, p, R"([{"campo":"NOME","descricao":"Nome"}])");
       },
       "Erro ao Gerar Arquivo!\r"},
  };
  const std::pair<const char*, const char*> paths[] = {
      {"link.out", "é um link simbólico"}, {"fila.out", "é um pipe (FIFO)"}, {"pasta.out", "é uma pasta"}};
  for (const Export& e : exports)
    for (const auto& [name, why] : paths) {
      SCOPED_TRACE(std::string(e.name) + " " + name);
      query->First();
      EXPECT_EQ(MessageOf([&] { e.run(Path(name)); }),
                std::string(e.prefix) + "Não foi possível gravar o arquivo " + Path(name) + ": " + why);
    }
  EXPECT_EQ(Read(alvo), "alvo");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("link.out"))).isSymLink());
}

TEST_F(PrintForm5Test, ExportDialogChecksThePathAndAddsThePdfExtension) {
  TF_Print_Form5 form;
  auto r = Report();
  int shown = 0;
  forms::ScopedModalHook<TF_RelatorioExportar> hook([&](TF_RelatorioExportar& w) {
    ++shown;
    EXPECT_EQ(w.cxComboFormaExportar->currentText(), "Excel");
    EXPECT_EQ(w.ppRelatorio, r.get());
    dialogs->Expect(forms::mtInformation,
                    "Não foi informado o caminho para salvar o arquivo. Por favor, verifique!", forms::mrOk);
    w.B_Localiza->click();
    w.caminho->setText(QString::fromStdString(Path("relatorio")));
    w.cxComboFormaExportar->setCurrentText("PDF");
    dialogs->Expect(forms::mtInformation, "Relatório exportado com sucesso", forms::mrOk);
    w.B_Localiza->click();
    w.SetModalResult(forms::mrCancel);
  });
  form.exportar_relatorio(*query, *r, 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Read(Path("relatorio.pdf")).substr(0, 4), "%PDF");
}

TEST_F(PrintForm5Test, PreviewWindowNavigatesZoomsAndRendersToPng) {
  // A report of several pages.
  for (int i = 4; i <= 150; ++i)
    session->ExecuteRaw("INSERT INTO CAIXA VALUES (" + std::to_string(i) + ", 'Caixa " + std::to_string(i) +
                        "', 1, 46000)");
  query->Close();
  query->Open();
  auto r = Report();
  r->Get<report::DataText>("Nome").Height = 20;
  r->FindBand("Detail")->Height = 20;
  TF_Print_Form5 form;
  int shown = 0;
  forms::ScopedModalHook<TF_Preview> hook([&](TF_Preview& w) {
    ++shown;
    w.resize(1000, 800);
    ASSERT_EQ(w.ppViewer1->PageCount(), 3);
    EXPECT_EQ(w.windowTitle(), "Visualização");
    EXPECT_EQ(w.cbZoom->currentText(), "Largura da Página");
    EXPECT_EQ(w.L_Status->text(), "Página 1 de 3");
    w.SpeedButton6->click();
    EXPECT_EQ(w.ppViewer1->CurrentPage(), 3);
    EXPECT_EQ(w.NumEdit1->Value(), 3);
    EXPECT_EQ(w.L_Status->text(), "Página 3 de 3");
    w.SpeedButton4->click();
    EXPECT_EQ(w.NumEdit1->Value(), 2);
    w.SpeedButton3->click();
    EXPECT_EQ(w.ppViewer1->CurrentPage(), 1);

    // Keys of the page field.
    int key = Qt::Key_End;
    w.NumEdit1KeyDown(key, Qt::ControlModifier);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(w.ppViewer1->CurrentPage(), 3);
    key = Qt::Key_Home;
    w.NumEdit1KeyDown(key, Qt::ControlModifier);
    EXPECT_EQ(w.ppViewer1->CurrentPage(), 1);
    key = Qt::Key_End;
    w.NumEdit1KeyDown(key, Qt::NoModifier);
    EXPECT_TRUE(w.ppViewer1->AtBottom());
    key = Qt::Key_PageDown;  // at the bottom: the next page, from its top
    w.NumEdit1KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(w.ppViewer1->CurrentPage(), 2);
    EXPECT_TRUE(w.ppViewer1->AtTop());
    key = Qt::Key_PageUp;  // at the top: the previous page, from its bottom
    w.NumEdit1KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(w.ppViewer1->CurrentPage(), 1);
    EXPECT_TRUE(w.ppViewer1->AtBottom());
    w.NumEdit1->SetValue(2);
    key = Qt::Key_Return;
    w.NumEdit1KeyDown(key, Qt::NoModifier);
    EXPECT_EQ(w.ppViewer1->CurrentPage(), 2);

    w.cbZoom->setCurrentText("50%");
    w.cbZoomChange();
    EXPECT_NEAR(w.ppViewer1->Scale(), 0.5 * w.logicalDpiX() / 96.0, 1e-9);
    w.cbZoom->setCurrentText("Página Inteira");
    w.cbZoomChange();
    w.ppViewer1->FirstPage();
    ASSERT_TRUE(w.grab().save(QString(KB_BINARY_DIR) + "/tf_preview.png"));
    w.Sair1->trigger();
  });
  form.Preview(nullptr, *r);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(r->Prepared());
}
