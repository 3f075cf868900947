#include "base/C_Print_Form5.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/Toolbar.h"
#include "base/U_Preview.h"
#include "base/U_RelatorioExportar.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/OutputFile.h"
#include "forms/core/SysUtils.h"
#include "report/Printing.h"
#include "report/Workbook.h"

namespace {

TF_Print_Form5::FileOpener& Opener() {
  static TF_Print_Form5::FileOpener opener;
  return opener;
}

bool OpenWithDesktop(const std::string& path) {
  if (Opener()) return Opener()(path);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool IsFloat(db::FieldType t) {
  return t == db::FieldType::Float || t == db::FieldType::BCD;
}
bool IsInteger(db::FieldType t) {
  return t == db::FieldType::Integer || t == db::FieldType::Boolean;
}
bool IsDate(db::FieldType t) {
  return t == db::FieldType::Date || t == db::FieldType::DateTime;
}

int TextLength(const std::string& s) {
  return static_cast<int>(QString::fromStdString(s).size());
}

// Asks before replacing an existing file; false when the user said No.
bool MayOverwrite(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  return forms::MessageDlg("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?",
                           forms::mtWarning, forms::mbYesNo) != forms::mrNo;
}

}  // namespace

void TF_Print_Form5::SetFileOpener(FileOpener opener) {
  Opener() = std::move(opener);
}

TF_Print_Form5::TF_Print_Form5(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_Print_Form5"));
  KeyPreview = true;
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const base::ToolbarPanel panel = base::AddToolbarPanel(this);
  Panel_ToolBar = panel.Panel_ToolBar;
  Panel_TopToolBar = panel.Panel_TopToolBar;
  ToolBar1 = panel.ToolBar1;
  Bevel_Panel = panel.Bevel_Panel;
  layout->addStretch(1);

  B_Visualiza = base::AddToolButton(ToolBar1, "B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo");
  B_Imprime = base::AddToolButton(ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório");
  B_Exportar = base::AddToolButton(ToolBar1, "B_Exportar", "E&xportar", nullptr);
  B_Envia = base::AddToolButton(ToolBar1, "B_Envia", "&Envia", "Enviar E-mail");
  ToolButton1 = ToolBar1->addSeparator();
  ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
  B_Sair = base::AddToolButton(ToolBar1, "B_Sair", "&Sair", "Fechar a janela");
  base::HideToolButton(ToolBar1, B_Exportar);
  base::HideToolButton(ToolBar1, B_Envia);

  siLang_F_Print_Form5 = new forms::TranslatedTexts(this, "siLang_F_Print_Form5");
  siLang_F_Print_Form5->AddCaption(this, {"Relatorio", "Reporte", "Report"});

  EventoVisualizaFilho = [this] { B_VisualizaClick(); };
  EventoImprimeFilho = [this] { B_ImprimeClick(); };
  forms::Connect(B_Visualiza, &QToolButton::clicked, this, [this] { VisualizaProtegido(); });
  forms::Connect(B_Imprime, &QToolButton::clicked, this, [this] { ImprimeProtegido(); });
  forms::Connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
  OnShow = [this] { FormShow(); };
  OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
  FormCreate();
}

TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::FormCreate() {
  forms::Application::ProcessMessages();
  BotaoClicado = false;
}

void TF_Print_Form5::FormShow() {}
void TF_Print_Form5::B_VisualizaClick() {}
void TF_Print_Form5::B_ImprimeClick() {}
void TF_Print_Form5::B_SairClick() {
  Close();
}
void TF_Print_Form5::ToolButton6Click() {
  Close();
}

void TF_Print_Form5::B_ConfiguraClick() {
  report::PrintSupport& printing = report::Printing();
  printing.Choose(*printing.NewPrinter(false), this, /*pageRange=*/true);
}

void TF_Print_Form5::FormKeyPress(QChar& Key) {
  forms::EnterAsTab(*this, Key);
}

void TF_Print_Form5::Guarded(const std::function<void()>& handler) {
  SetActiveControl(nullptr);
  if (BotaoClicado) return;
  BotaoClicado = true;
  try {
    if (handler) handler();
  } catch (...) {
    BotaoClicado = false;
    throw;
  }
  BotaoClicado = false;
}

void TF_Print_Form5::VisualizaProtegido() {
  Guarded(EventoVisualizaFilho);
}
void TF_Print_Form5::ImprimeProtegido() {
  Guarded(EventoImprimeFilho);
}

void TF_Print_Form5::Preview(QObject*, report::Report& Report) {
  auto preview = std::make_unique<TF_Preview>(this);
  preview->Execute(Report);
}

void TF_Print_Form5::exportar_relatorio(db::TDataSet& Q_Registro, report::Report& ppRelatorio,
                                        int NumeroTotalColunas) {
  auto dialog = std::make_unique<TF_RelatorioExportar>(forms::Application::Instance().Owner());
  dialog->Q_Registro = &Q_Registro;
  dialog->ppRelatorio = &ppRelatorio;
  dialog->NumeroTotalColunas = NumeroTotalColunas;
  dialog->ShowModal();
}

void TF_Print_Form5::WriteWorkbook(db::TDataSet& data, const std::string& path, const std::string& pFields) {
  std::vector<db::TField*> fields;
  for (int i = 0; i < data.FieldCount(); ++i) {
    db::TField& f = data.Fields(i);
    if (pFields.empty() || pFields.find("," + f.DisplayLabel() + ",") != std::string::npos)
      fields.push_back(&f);
  }
  const auto book = report::NewWorkbook(path, "Relatório");
  data.First();
  for (size_t c = 0; c < fields.size(); ++c) book->Text(0, static_cast<int>(c), fields[c]->DisplayLabel());
  for (int row = 1; !data.Eof(); data.Next(), ++row) {
    for (size_t c = 0; c < fields.size(); ++c) {
      const db::TField& f = *fields[c];
      const int col = static_cast<int>(c);
      // Empty values stay empty cells (a null date is no date, a null weight no zero).
      if (f.IsNull()) continue;
      if (IsFloat(f.DataType()))
        book->Number(row, col, f.AsFloat());
      else if (IsInteger(f.DataType()))
        book->Integer(row, col, static_cast<double>(f.AsInteger()));
      else if (IsDate(f.DataType()))
        book->Date(row, col, f.AsDateTime(), forms::TimeOf(f.AsDateTime()) != 0);
      else
        book->Text(row, col, f.DisplayText());
    }
  }
  book->Save();
}

void TF_Print_Form5::exportar_excel2(db::TDataSet& Q_Registro, const std::string& caminho) {
  exportar_excel_filtro_fields(Q_Registro, "", caminho);
}

void TF_Print_Form5::exportar_excel_filtro_fields(db::TDataSet& Q_Registro, const std::string& pFields,
                                                  const std::string& caminho) {
  // A path the output-file rule refuses is named, not taken for a missing spreadsheet program.
  forms::CheckOutputFile(caminho);
  try {
    WriteWorkbook(Q_Registro, caminho, pFields);
    if (forms::Application::MessageBox("Exportação concluída! \r\nDeseja visualizar a planilha?",
                                       ".:: Processo Concluído ::.",
                                       forms::MB_YESNO | forms::MB_ICONQUESTION) == forms::IDYES)
      AbreArquivoPlanilha(caminho);
  } catch (const forms::EAbort&) {
    throw;
  } catch (const std::exception&) {
    forms::MessageDlg(
        "Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.",
        forms::mtInformation, {forms::mbOK});
  }
}

void TF_Print_Form5::exportar_csv_filtro_fields(db::TDataSet& DataSet, const std::string& caminho,
                                                const std::string& pJsonArrayStr) {
  try {
    forms::CheckOutputFile(caminho);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(pJsonArrayStr), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isArray())
      throw forms::Exception(parseError.error != QJsonParseError::NoError
                                 ? parseError.errorString().toStdString()
                                 : "JSON array expected");
    // The columns: the elements whose "campo" names a field of the dataset exactly.
    std::vector<std::pair<db::TField*, std::string>> columns;
    for (const QJsonValue& v : doc.array()) {
      const QJsonObject o = v.toObject();
      const std::string campo = o.value("campo").toString().toStdString();
      for (int i = 0; i < DataSet.FieldCount(); ++i)
        if (DataSet.Fields(i).FieldName() == campo) {
          columns.emplace_back(&DataSet.Fields(i), o.value("descricao").toString().toStdString());
          break;
        }
    }
    std::string out = "\xEF\xBB\xBF";
    for (const auto& c : columns) out += c.second + ";";
    out += "\r\n";
    for (; !DataSet.Eof(); DataSet.Next()) {
      for (const auto& c : columns) {
        std::string text = c.first->Text();
        std::erase(text, ';');
        out += text + ";";
      }
      out += "\r\n";
    }
    forms::WriteOutputFile(caminho, out);
  } catch (const std::exception& e) {
    throw forms::Exception("Erro ao Gerar Arquivo!\r" + std::string(e.what()));
  }
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const std::string& caminho) {
  forms::CheckOutputFile(caminho);  // a link, a pipe, a device... is refused before the question
  if (!MayOverwrite(caminho)) return;
  ppRelatorio.Device = report::DeviceType::PdfFile;
  ppRelatorio.FileName = caminho;
  ppRelatorio.ShowPrintDialog = false;
  ppRelatorio.Print();
  forms::MessageDlg("Relatório exportado com sucesso", forms::mtInformation, {forms::mbOK});
}

void TF_Print_Form5::exportar_excel(db::TDataSet& Q_Registro, const std::string& caminho,
                                    int NumeroTotalColunas) {
  const int columns = NumeroTotalColunas == 0 ? Q_Registro.FieldCount() : NumeroTotalColunas;
  // Each column is one field of the query: more columns than fields is the caller's error.
  if (columns > Q_Registro.FieldCount())
    throw forms::Exception("Erro ao Gerar Arquivo!\rNúmero de colunas (" + std::to_string(columns) +
                           ") maior que o número de campos da consulta (" +
                           std::to_string(Q_Registro.FieldCount()) + ").");
  forms::CheckOutputFile(caminho);
  if (!MayOverwrite(caminho)) return;
  {
    forms::HourglassCursor wait;
    const auto book = report::NewWorkbook(caminho, "Relatório");
    std::vector<double> widths(static_cast<size_t>(std::max(columns, 0)), 8.43);
    Q_Registro.First();
    for (int r = 1; !Q_Registro.Eof(); Q_Registro.Next(), ++r) {
      for (int c = 1; c <= columns; ++c) {
        const db::TField& f = Q_Registro.Fields(c - 1);
        double& width = widths[static_cast<size_t>(c - 1)];
        if (r == 1) {
          width = std::max(width, TextLength(f.DisplayLabel()) + 3.0);
          book->Text(0, c - 1, f.DisplayLabel());
        }
        if (f.IsNull()) continue;
        const std::string text = f.AsString();
        width = std::max(width, TextLength(text) + 10.0);
        double number = 0;
        forms::TDateTime date = 0;
        if (forms::TryStrToFloat(text, number))
          book->Number(r, c - 1, number);
        else if (forms::TryStrToDateTime(text, date))
          book->Date(r, c - 1, date, forms::TimeOf(date) != 0);
        else
          book->Text(r, c - 1, text);
      }
    }
    for (int c = 0; c < columns; ++c) book->Width(c, widths[static_cast<size_t>(c)]);
    book->Save();
  }
  forms::MessageDlg("Relatório exportado com sucesso", forms::mtInformation, {forms::mbOK});
}

void TF_Print_Form5::AbreArquivoPlanilha(const std::string& FileName) {
  if (OpenWithDesktop(FileName)) return;
  forms::Application::MessageBox(
      "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes softwares "
      "estão "
      "instalado!",
      ".:: Advertência ::.", forms::MB_ICONWARNING);
}
