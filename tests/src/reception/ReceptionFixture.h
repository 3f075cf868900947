#pragma once
// A loaded library bound to a fresh stand-in ERP file (so that the login dialog's trial
// connection can open it too), with a plant's reception data, scripted dialogs, and detail
// windows that the tests answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/U_Datamodule_Library.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "erp/TestDatabase.h"
#include "erp/Users.h"
#include "forms/Dialogs.h"
#include "forms/Form.h"
#include "host/Library.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Janelas.h"
#include "report/Page.h"
#include "support/RealModal.h"
#include "support/TempPropria.h"

// Lets a window's layouts settle (they run on posted events).
inline void Assenta() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

// Where a control is drawn in its window.
inline QRect NaJanela(QWidget* janela, QWidget* w) {
  return QRect(w->mapTo(janela, QPoint(0, 0)), w->size());
}

// The window fits a 1366 x 768 station screen (the title bar and the task bar take 40 pixels)
// and each edit is wide enough for its longest value.
inline void EsperaCaberNaTela(QWidget& janela,
                              std::initializer_list<std::pair<QLineEdit*, const char*>> maisLongos) {
  Assenta();
  EXPECT_LE(janela.width(), 1366);
  EXPECT_LE(janela.height(), 768 - 40);
  EXPECT_LE(janela.minimumSizeHint().width(), 1366);
  EXPECT_LE(janela.minimumSizeHint().height(), 768 - 40);
  for (const auto& [e, texto] : maisLongos)
    EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(QString::fromUtf8(texto)) + 8)
        << e->objectName().toStdString();
}

// A window opened whole on its screen's work area, its title bar included, and over the window
// it was opened from (its centre inside that window).
inline void EsperaInteiraSobre(QWidget& janela, QWidget* sobre) {
  Assenta();
  const QRect area = janela.screen()->availableGeometry();
  const QRect moldura = janela.frameGeometry();
  const std::string nome = janela.objectName().toStdString();
  EXPECT_TRUE(area.contains(moldura)) << nome << " at " << moldura.x() << "," << moldura.y() << " "
                                      << moldura.width() << "x" << moldura.height();
  // Room for a window manager's title bar above the client area, on the screen.
  EXPECT_GE(janela.geometry().top(), area.top() + 20) << nome;
  // Centred over the window it comes from (within a frame's thickness).
  const QPoint centro = sobre ? sobre->frameGeometry().center() : area.center();
  EXPECT_LE(std::abs(moldura.center().x() - centro.x()), 20)
      << nome << " over " << (sobre ? sobre->objectName().toStdString() : "the screen");
  EXPECT_LE(std::abs(moldura.center().y() - centro.y()), 20)
      << nome << " over " << (sobre ? sobre->objectName().toStdString() : "the screen");
}

// The texts of a prepared page wider than the box they are drawn in (cut when printed).
inline std::vector<std::string> TextosCortados(const report::PreparedPage& pagina) {
  std::vector<std::string> cortados;
  for (const report::Command& c : pagina.commands)
    if (c.kind == report::Command::Kind::Text && c.font >= 0 && pagina.fonts &&
        report::TextWidth((*pagina.fonts)[static_cast<size_t>(c.font)], c.text) > c.rect.width() + 0.5)
      cortados.push_back(c.text.toStdString());
  return cortados;
}

// The detail window stand-in: a plain record editor that remembers how the list prepared it
// and answers the checks' questions from its fields.
class DetalheFalso : public TF_DetailGrid5, public TDetalheRecepcao {
 public:
  DetalheFalso(QWidget* owner, recepcao::JanelaDetalhe tipo) : TF_DetailGrid5(owner), Tipo(tipo) {
    setObjectName(tipo == recepcao::JanelaDetalhe::RetornoEstoque ? "F_RecepcaoProdutoDetalheRetornoEstoque"
                                                                  : "F_Recepcao_Produto_Detalhe");
  }
  TF_DetailGrid5& Editor() override { return *this; }
  void Prepara(ModoDetalhe modo, bool habilita) override {
    Modo = modo;
    Habilita = habilita;
  }
  void HabilitaDataRecepcao(bool h) override { DataHabilitada = h; }
  int ObrigatorioOC() const override { return OC; }
  std::optional<bool> TemItens() const override { return Itens; }
  bool AlmoxarifadoPodeReceberFoco() const override { return AlmoxarifadoFoco; }
  void FocaAlmoxarifado() override { ++FocosAlmoxarifado; }
  bool PedidoLocalPodeReceberFoco() const override { return true; }
  void FocaPedidoLocal() override { ++FocosPedidoLocal; }

  recepcao::JanelaDetalhe Tipo;
  std::optional<ModoDetalhe> Modo;
  bool Habilita = false;
  bool DataHabilitada = false;
  int OC = 0;
  std::optional<bool> Itens = false;
  bool AlmoxarifadoFoco = false;
  int FocosAlmoxarifado = 0;
  int FocosPedidoLocal = 0;
};

class ReceptionFixture : public ::testing::Test {
 public:
  void SetUp() override {
    forms::ModalHooks::SetUnhooked(
        [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
    forms::ModalHooks::SetFailure([](const std::string& m) { ADD_FAILURE() << m; });
    erp = std::make_unique<erp::TestDatabase>("OPERADOR", folder.filePath("erp.db").toStdString());
    erp::InstallSessionFactory();
    kb::LibraryLoad(folder.path().toStdString());
    kb::DBSync(&erp->Session());
    DataModule_Library->Database1.Params.SetText("SERVER NAME=" + erp->Path() + "\nUSER NAME=OPERADOR");
    ServicosRecepcao().Detalhe = [this](TF_Recepcao_Produto& lista, recepcao::JanelaDetalhe tipo) {
      auto d = std::make_unique<DetalheFalso>(&lista, tipo);
      (tipo == recepcao::JanelaDetalhe::RetornoEstoque ? retorno : detalhe) = d.get();
      return d;
    };
    static const char* const script[] = {
        "BEGIN VESKA.PKG_VESKA.SET_EMPRESA(1); END;",
        "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (1, 'Matriz', "
        "'11.111.111/0001-11')",
        "INSERT INTO VESKA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (2, 'Filial', "
        "'22.222.222/0001-22')",
        "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, CPF_CNPJ, ATIVA) "
        "VALUES (500, 50, 'Fornecedor Ativo', '22.222.222/0001-22', 1)",
        "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, ATIVA) VALUES (501, 51, "
        "'Inativo', 0)",
        "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, ATIVA) VALUES (502, 52, "
        "'Frete Ativo', 1)",
        "INSERT INTO VESKA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, RAZAO_SOCIAL, ATIVA) VALUES (503, 53, "
        "'Frete Parado', 0)",
        "INSERT INTO VESKA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) VALUES "
        "(1, 'Frete', 502)",
        "INSERT INTO VESKA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) VALUES "
        "(2, 'Parado', 503)",
        "INSERT INTO VESKA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, ID_ENTIDADE) VALUES "
        "(3, NULL, 502)",
        "INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA) VALUES (1)",
        "INSERT INTO VESKA_VEN.PARAMETROS (CODIGO_EMPRESA) VALUES (2)",
        "UPDATE VESKA.CONFIG_VESKA SET TIPO_DOCUMENTO_RECEPCAO = 'P', VERSAO_CONTROLE_ESTOQUE = 1, "
        "DEVOLUCAO_SAIDA_BOLETIM = 1, CODIGO_PAIS_EMPRESA = 1058",
        "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, USERNAME, IMPRIME_RECEPCAO_PRODUTO, "
        "PESO_MANUAL) "
        "VALUES (1, 'OPERADOR', 1, 0)",
        "INSERT INTO VESKA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, USERNAME, IMPRIME_RECEPCAO_PRODUTO, "
        "PESO_MANUAL) "
        "VALUES (2, 'SUPERVISOR', 0, 1)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    erp::CreateUser(erp->Session(), "SUPERVISOR", kSenhaSupervisor);
  }
  void TearDown() override {
    ServicosRecepcao() = TServicosRecepcao();
    kb::LibraryExit();
    db::TDatabase::SetSessionFactory(nullptr);
    forms::ModalHooks::SetUnhooked(nullptr);
    unsetenv("KOLBRITE_ROLE_PASSWORD_FILE");
    unsetenv("KOLBRITE_ENDPOINT_PASSWORDS_FILE");
  }

  // The endpoints' passwords in their owner-only setting file, one "NAME=password" a line.
  void SenhasDosEndpoints(const std::string& linhas) {
    const std::string arquivo = folder.filePath("endpoint-passwords").toStdString();
    std::ofstream(arquivo) << linhas;
    chmod(arquivo.c_str(), 0600);
    setenv("KOLBRITE_ENDPOINT_PASSWORDS_FILE", arquivo.c_str(), 1);
  }

  // The role password in an owner-only file and the user's password among the shared
  // component's parameters: what a session of its own (the integration client's) logs on with.
  void SenhasDeSessaoPropria() {
    const std::string roleFile = folder.filePath("role-password").toStdString();
    std::ofstream(roleFile) << erp::TestDatabase::RolePassword() << "\n";
    chmod(roleFile.c_str(), 0600);
    setenv("KOLBRITE_ROLE_PASSWORD_FILE", roleFile.c_str(), 1);
    DataModule_Library->Database1.Params.SetText(
        "SERVER NAME=" + erp->Path() + "\nUSER NAME=OPERADOR\nPASSWORD=" + erp::TestDatabase::UserPassword());
  }

  // The own box code of 37 characters a weighed box is labelled and read back with.
  void CodigoProprio37() {
    static const char* const script[] = {
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (1, "
        "37)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (11, 1, 'NUMERO_CAIXA', 1, 8)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (12, 1, 'EAN13', 9, 13)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (13, 1, 'PESO_LIQUIDO', 22, 7)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (14, 1, 'NUMERO_DECIMAIS', 29, 1)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (15, 1, 'DATA_PRODUCAO', 30, 6)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (16, 1, 'QUANTIDADE', 36, 2)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
  }

  // A reception row: state 0 open, 1 closed, 2 closed and printed, 3 finalized.
  void Recepcao(int id, const char* tipo, int estado, int diasAtras = 0, const char* forma = "L",
                int empresa = 1) {
    (*erp)->Execute(
        "INSERT INTO VESKA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, ID_ENTIDADE, SERIE, "
        "DATA_RECEPCAO, TIPO_RECEPCAO, FORMA_ENTRADA, TIPO_DOCUMENTO, DATA_ENCERRAMENTO, DATA_FIM_PROCESSO, "
        "IMPRESSO, "
        "ORIGEM) VALUES (:id, :empresa, 500, '1', TRUNC(SYSDATE) - :dias, :tipo, :forma, 'P', "
        "DECODE(:estado, 0, NULL, TRUNC(SYSDATE) - :dias + 0.5), DECODE(:estado, 3, SYSDATE, NULL), "
        "DECODE(:estado, 2, 1, 3, 1, 0), 'M')",
        {{"id", id},
         {"empresa", empresa},
         {"dias", diasAtras},
         {"tipo", tipo},
         {"forma", forma},
         {"estado", estado}});
  }
  std::unique_ptr<TF_Recepcao_Produto> Lista() {
    auto w = std::make_unique<TF_Recepcao_Produto>();
    w->FormShow();
    return w;
  }
  // The login dialog answered as the supervisor answers it: the user, the password, Enter.
  template <class Login>
  static void EntraSupervisor(Login& l) {
    l.Edit1->selectAll();
    QTest::keyClicks(l.Edit1, "SUPERVISOR");
    QTest::mouseClick(l.Edit2, Qt::LeftButton);
    QTest::keyClicks(l.Edit2, kSenhaSupervisor);
    kbtest::Key(l, Qt::Key_Return);
  }
  // Runs `fn` inside the real modal loop of the detail window that the list's "Altera" button
  // opens for the list's current row, as the operator's click opens it, with no hook on any
  // window; the window is then left by its own exit button unless `fn` closed it. A modal window
  // that no arm takes is a failure.
  template <class Detalhe>
  void NoDetalheReal(TF_Recepcao_Produto& lista, const std::function<void(Detalhe&)>& fn) {
    forms::ModalHooks::SetUnhooked(nullptr);
    {
      kbtest::ModalWatch outras;
      kbtest::NextModal<Detalhe> janela([&](Detalhe& d) {
        fn(d);
        if (d.isVisible()) kbtest::Click(d, "B_Sair");
      });
      lista.show();
      kbtest::Click(lista, "B_Altera");
      EXPECT_TRUE(janela.Acted());
      EXPECT_FALSE(QApplication::activeModalWidget());
    }
    forms::ModalHooks::SetUnhooked(
        [](forms::TForm& f) { ADD_FAILURE() << "unhooked modal window " << f.Name(); });
  }
  static std::vector<int> Ids(db::TQuery& q) {
    std::vector<int> ids;
    for (q.First(); !q.Eof(); q.Next())
      ids.push_back(static_cast<int>(q.FieldByName("ID_RECEPCAO_PRODUTO").AsInteger()));
    return ids;
  }
  db::Variant Scalar(const std::string& sql) {
    auto st = (*erp)->Prepare(sql);
    if (!st->Step()) return db::Variant();
    return st->Column(0);
  }
  int Count(const std::string& sql) { return static_cast<int>(Scalar(sql).AsInteger()); }
  // Every column of a reception row, as text ("(null)" for NULL).
  std::map<std::string, std::string> ColunasDaRecepcao(int id) {
    auto st = (*erp)->Prepare("SELECT * FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                              std::to_string(id));
    std::map<std::string, std::string> colunas;
    if (st->Step())
      for (int i = 0; i < st->ColumnCount(); ++i)
        colunas[st->ColumnName(i)] = st->Column(i).IsNull() ? "(null)" : st->Column(i).AsString();
    return colunas;
  }

  // Lower case: the login dialog types a password in lower case, as the ERP keeps its users' ones.
  static constexpr const char* kSenhaSupervisor = "senha-forte9";
  QTemporaryDir folder;
  testsupport::TempPropria temporaria{folder.filePath("tmp").toStdString()};
  std::unique_ptr<erp::TestDatabase> erp;
  forms::ScriptedDialogPresenter dialogs{[](const std::string& m) { ADD_FAILURE() << m; }};
  DetalheFalso* detalhe = nullptr;
  DetalheFalso* retorno = nullptr;
};
