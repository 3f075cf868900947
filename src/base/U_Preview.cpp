#include "base/U_Preview.h"

#include <QHBoxLayout>
#include <QPrinter>
#include <QVBoxLayout>
#include <cmath>

#include "base/Toolbar.h"
#include "forms/Guard.h"
#include "report/Printing.h"

namespace {

QAction* MenuItem(QMenu* menu, QWidget* owner, const char* name, const char* caption,
                  const QKeySequence& key) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  a->setObjectName(QString::fromLatin1(name));
  a->setShortcut(key);
  a->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(a);
  return a;
}

}  // namespace

TF_Preview::TF_Preview(QWidget* owner) : forms::TForm(owner) {
  setObjectName(QStringLiteral("F_Preview"));
  SetCaption("Visualização");
  setWindowState(Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  B_Sair = base::AddToolButton(ToolBar1, "B_Sair", "&Sair", nullptr);
  B_Imprime = base::AddToolButton(ToolBar1, "B_Imprime", "&Imprime", nullptr);
  ToolBar1->addSeparator();
  SpeedButton3 = base::AddToolButton(ToolBar1, "SpeedButton3", "|<", "Primeira página");
  SpeedButton4 = base::AddToolButton(ToolBar1, "SpeedButton4", "<", "Página anterior");
  SpeedButton5 = base::AddToolButton(ToolBar1, "SpeedButton5", ">", "Próxima página");
  SpeedButton6 = base::AddToolButton(ToolBar1, "SpeedButton6", ">|", "Última página");
  ToolBar1->addWidget(new QLabel(QStringLiteral(" Paginação "), ToolBar1));
  NumEdit1 = new TNumEdit(ToolBar1, QStringLiteral("NumEdit1"));
  NumEdit1->SetAlignment(TAlignment::taCenter);
  NumEdit1->SetDecimals(0);
  NumEdit1->SetShowSeparator(true);
  NumEdit1->SetValue(1);
  NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
  NumEdit1->setMaximumWidth(70);
  ToolBar1->addWidget(NumEdit1);
  ToolBar1->addWidget(new QLabel(QStringLiteral(" Zoom "), ToolBar1));
  cbZoom = new QComboBox(ToolBar1);
  cbZoom->setObjectName(QStringLiteral("cbZoom"));
  cbZoom->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                    QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                    QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                    QStringLiteral("150%")});
  ToolBar1->addWidget(cbZoom);
  layout->addWidget(ToolBar1);

  ppViewer1 = new report::PreviewWidget(this);
  ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
  ppViewer1->DeadSpace = 30;
  ppViewer1->SetZoom(report::ZoomMode::PageWidth);
  layout->addWidget(ppViewer1, 1);
  auto* bottom = new QWidget(this);
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(4, 2, 4, 2);
  L_Status = new QLabel(QStringLiteral("..."), bottom);
  L_Status->setObjectName(QStringLiteral("L_Status"));
  bottomLayout->addWidget(L_Status);
  layout->addWidget(bottom);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  Imprime1 = MenuItem(PopupMenu1, this, "Imprime1", "Imprime", QKeySequence(Qt::CTRL | Qt::Key_P));
  Irparapgina1 =
      MenuItem(PopupMenu1, this, "Irparapgina1", "Ir para página ...", QKeySequence(Qt::CTRL | Qt::Key_G));
  Zoom1 = MenuItem(PopupMenu1, this, "Zoom1", "Zoom", QKeySequence(Qt::CTRL | Qt::Key_Z));
  Sair1 = MenuItem(PopupMenu1, this, "Sair1", "Sair", QKeySequence(Qt::Key_Escape));
  setContextMenuPolicy(Qt::CustomContextMenu);
  forms::Connect(this, &QWidget::customContextMenuRequested, this,
                 [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

  forms::Connect(B_Sair, &QToolButton::clicked, this, [this] { Close(); });
  forms::Connect(Sair1, &QAction::triggered, this, [this] { Close(); });
  forms::Connect(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });
  forms::Connect(Imprime1, &QAction::triggered, this, [this] { B_ImprimeClick(); });
  forms::Connect(SpeedButton3, &QToolButton::clicked, this, [this] { ppViewer1->FirstPage(); });
  forms::Connect(SpeedButton4, &QToolButton::clicked, this, [this] { ppViewer1->PriorPage(); });
  forms::Connect(SpeedButton5, &QToolButton::clicked, this, [this] { ppViewer1->NextPage(); });
  forms::Connect(SpeedButton6, &QToolButton::clicked, this, [this] { ppViewer1->LastPage(); });
  forms::Connect(Irparapgina1, &QAction::triggered, this, [this] { SetActiveControl(NumEdit1); });
  forms::Connect(Zoom1, &QAction::triggered, this, [this] { SetActiveControl(cbZoom); });
  forms::Connect(cbZoom, &QComboBox::activated, this, [this] { cbZoomChange(); });
  forms::Connect(ppViewer1, &report::PreviewWidget::PageChanged, this,
                 [this](int page) { ppViewer1PageChange(page); });
  forms::Connect(ppViewer1, &report::PreviewWidget::StatusChanged, this,
                 [this](const QString& status) { ppViewer1StatusChange(status); });
  forms::ControlEvents& events = forms::Events(NumEdit1);
  events.OnEnter = [this] { NumEdit1Enter(); };
  events.OnExit = [this] { NumEdit1Exit(); };
  events.OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { NumEdit1KeyDown(key, shift); };
  OnShow = [this] { FormShow(); };
}

TF_Preview::~TF_Preview() {
  if (report_ && ownPages_) report_->ClearPages();
}

void TF_Preview::Execute(report::Report& Report) {
  report_ = &Report;
  ownPages_ = !Report.Prepared();
  if (ownPages_) Report.Prepare();
  ppViewer1->SetReport(&Report);
  ShowModal();
  ppViewer1->SetReport(nullptr);
  if (ownPages_) Report.ClearPages();
  report_ = nullptr;
}

void TF_Preview::FormShow() {
  Gerado = false;
  cbZoom->setCurrentIndex(0);
  ppViewer1->SetZoom(report::ZoomMode::PageWidth);
}

void TF_Preview::GeraPaginas() {
  if (report_ && !report_->Prepared()) {
    report_->Prepare();
    ownPages_ = true;
  }
  ppViewer1->Refresh();
}

void TF_Preview::NumEdit1Enter() {
  if (Gerado) return;
  GeraPaginas();
  Gerado = true;
}

void TF_Preview::IrParaPagina() {
  ppViewer1->GotoPage(static_cast<int>(std::lround(NumEdit1->Value())));
}

void TF_Preview::NumEdit1Exit() {
  IrParaPagina();
}

void TF_Preview::NumEdit1KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
  const bool ctrl = Shift & Qt::ControlModifier;
  switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      IrParaPagina();
      break;
    case Qt::Key_PageUp:
      if (!ppViewer1->AtTop()) {
        ppViewer1->ScrollSteps(0, -10);
      } else if (ppViewer1->CurrentPage() > 1) {
        ppViewer1->PriorPage();
        ppViewer1->ScrollToBottom();
      }
      break;
    case Qt::Key_PageDown:
      if (!ppViewer1->AtBottom())
        ppViewer1->ScrollSteps(0, 10);
      else
        ppViewer1->NextPage();
      break;
    case Qt::Key_End:
      if (ctrl)
        ppViewer1->LastPage();
      else
        ppViewer1->ScrollToBottom();
      break;
    case Qt::Key_Home:
      if (ctrl)
        ppViewer1->FirstPage();
      else
        ppViewer1->ScrollToTop();
      break;
    case Qt::Key_Left:
      ppViewer1->ScrollSteps(-1, 0);
      break;
    case Qt::Key_Right:
      ppViewer1->ScrollSteps(1, 0);
      break;
    case Qt::Key_Up:
      ppViewer1->ScrollSteps(0, -1);
      break;
    case Qt::Key_Down:
      ppViewer1->ScrollSteps(0, 1);
      break;
    default:
      return;
  }
  Key = 0;
}

void TF_Preview::cbZoomChange() {
  const int i = cbZoom->currentIndex();
  if (i == 0)
    ppViewer1->SetZoom(report::ZoomMode::PageWidth);
  else if (i == 1)
    ppViewer1->SetZoom(report::ZoomMode::WholePage);
  else if (i == 2)
    ppViewer1->SetZoom(report::ZoomMode::Percent, 100);
  else
    ppViewer1->SetZoom(report::ZoomMode::Percent, cbZoom->currentText().chopped(1).toInt());
  SetActiveControl(NumEdit1);
}

void TF_Preview::B_ImprimeClick() {
  if (!report_) return;
  report::PrintSupport& printing = report::Printing();
  const report::PrinterPtr printer = printing.NewPrinter(true);
  if (!report_->PrinterName.empty())
    printing.SetPrinterName(*printer, QString::fromStdString(report_->PrinterName));
  if (printing.Choose(*printer, this)) report_->PrintTo(*printer);
}

void TF_Preview::ppViewer1PageChange(int page) {
  NumEdit1->SetValue(page);
}

void TF_Preview::ppViewer1StatusChange(const QString& status) {
  L_Status->setText(status);
}
