// The shipping message dialog: the box barcode decoded through its layout into the status bars,
// a code without a layout names no product, the data last for one message, Enter closes; the
// floor's long texts are shown whole.
#include <QKeyEvent>

#include "base/U_MensagemPadrao.h"
#include "forms/Sound.h"
#include "forms/core/SysUtils.h"
#include "reception/U_LayoutCodigoBarras.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_Recepcao_Consulta.h"
#include "src/reception/ReceptionFixture.h"
#include "support/RealModal.h"

namespace {

class MensagemExpedicao : public ReceptionFixture {
 public:
  void SetUp() override {
    ReceptionFixture::SetUp();
    static const char* const script[] = {
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (1, '1010', "
        "'Picanha')",
        "INSERT INTO VESKA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (2, '2020', "
        "'Alcatra')",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA) VALUES (1, '7891234500101')",
        "INSERT INTO VESKA_VEN.PRODUTO_EAN (SEQUENCIAL_PRODUTO, CODIGO_BARRA) VALUES (2, '7891234500118')",
        // 37 characters: EAN at 1 (13), net weight at 14 (6), decimals at 20 (1), date YYMMDD at
        // 21, box at 27 (11).
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (1, "
        "37)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (1, 1, 'EAN13', 1, 13)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (2, 1, 'PESO_LIQUIDO', 14, 6)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (3, 1, 'NUMERO_DECIMAIS', 20, 1)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (4, 1, 'DATA_PRODUCAO', 21, 6)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (5, 1, 'NUMERO_CAIXA', 27, 11)",
        // 20 characters: EAN only, no decimals or date: two decimals and the server's date.
        "INSERT INTO VESKA_PCP.PARAMETRO_CODIGO_BARRAS (ID_PARAMETRO_CODIGO_BARRAS, CAMPO_CHAVE) VALUES (2, "
        "20)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (6, 2, 'EAN13', 1, 13)",
        "INSERT INTO VESKA_PCP.ITEM_PARAMETRO_CODIGO_BARRAS VALUES (7, 2, 'PESO_LIQUIDO', 14, 5)",
    };
    for (const char* sql : script) (*erp)->Execute(sql);
    forms::SetSoundObserver([this](const std::string& s) { sons.push_back(s); });
  }
  void TearDown() override {
    forms::SetSoundObserver(nullptr);
    SetarDadosMensagemExpedicao("", "", 0, 0, 0, 0);
    ReceptionFixture::TearDown();
  }
  struct Barras {
    std::vector<std::string> produto, quantidade;
    std::string mensagem;
  };
  // Shows a message and returns what its bars said.
  Barras Mostra(const std::string& texto, int fonte) {
    Barras b;
    forms::ScopedModalHook<TF_Mensagem_Expedicao> hook([&](TF_Mensagem_Expedicao& m) {
      EXPECT_EQ(m.lblMensagem->font().pointSize(), fonte);
      EXPECT_EQ(m.ID, 1);
      EXPECT_TRUE(m.PanelMsg->isVisibleTo(&m));
      EXPECT_FALSE(m.PanelMsgOpcao->isVisibleTo(&m));
      b.mensagem = m.lblMensagem->text().toStdString();
      for (QLabel* l : m.PanelsProduto) b.produto.push_back(l->text().toStdString());
      for (QLabel* l : m.PanelsQuantidade) b.quantidade.push_back(l->text().toStdString());
      m.Close();
    });
    ExibirMensagemExpedicao(texto, fonte);
    EXPECT_EQ(hook.Count(), 1);
    return b;
  }
  std::vector<std::string> sons;
};

TEST_F(MensagemExpedicao, DecodesTheBoxBarcodeByItsLayout) {
  const std::string hoje = " Data : " + forms::FormatDateTime("dd/mm/yyyy", forms::Date());
  struct Case {
    std::string codigo;
    std::vector<std::string> produto;
  } cases[] = {
      {"7891234500118024500326121400012345002",
       {" Código : 7891234500118", " Produto : 2020", " Peso : 24,500", " Data : 14/12/2026"}},
      // A weight that is no number shows 0; a date part that is no number counts as 1.
      {"78912345001010X4500326XX1400012345002",
       {" Código : 7891234500101", " Produto : 1010", " Peso : 0,000", " Data : 14/01/2026"}},
      {"78912345001011234500", {" Código : 7891234500101", " Produto : 1010", " Peso : 123,450", hoje}},
      // No layout for the length: no EAN, no product, weight 0, the server's date.
      {"ABC123", {" Código : ", " Produto : ", " Peso : 0,000", hoje}},
  };
  for (const Case& c : cases) {
    SetarDadosMensagemExpedicao(c.codigo, "0", 10, 4, 2, 12);
    const Barras b = Mostra("Caixa recusada", 20);
    EXPECT_EQ(b.mensagem, "Caixa recusada");
    EXPECT_EQ(b.produto, c.produto) << c.codigo;
    EXPECT_EQ(b.quantidade, (std::vector<std::string>{" Quantia Pedida : 10", " Quantia Expedida : 4",
                                                      " Quantia Mínima : 2", " Quantia Máxima : 12"}));
  }
  EXPECT_EQ(sons.size(), 4u);  // the error sound (or the beep) for every message
}

TEST_F(MensagemExpedicao, ShippingDataLastForOneMessage) {
  SetarDadosMensagemExpedicao("7891234500118024500326121400012345002", "0.0", 1, 2, 3, 4);
  EXPECT_EQ(DadosAtuaisMensagemExpedicao().codigoBarras, "7891234500118024500326121400012345002");
  Barras b = Mostra("Primeira", 22);
  EXPECT_EQ(b.produto[1], " Produto : 2020");
  EXPECT_EQ(b.quantidade[0], " Quantia Pedida : 1,0");
  // The next message without new data shows no box.
  EXPECT_EQ(DadosAtuaisMensagemExpedicao().codigoBarras, "");
  b = Mostra("Segunda", 22);
  EXPECT_EQ(b.produto[0], " Código : ");
  EXPECT_EQ(b.produto[1], " Produto : ");
}

TEST_F(MensagemExpedicao, EnterClosesAPlainMessage) {
  TF_Mensagem_Expedicao m;
  m.show();
  int key = Qt::Key_Return;
  m.FormKeyDown(key, Qt::NoModifier);
  EXPECT_FALSE(m.isVisible());
  // The option panels answer with their button's tag.
  m.CliqueOpcao(m.BitBtn9);
  EXPECT_EQ(m.Tag, 3);
  m.CliqueOpcao(m.BitBtn1);
  EXPECT_EQ(m.Tag, 0);
}

// The texts of a reception waiting for the outside ERP, at the floor's font (20 points), in both
// message windows of the floor, on a 1366 x 768 screen: each window fits the screen and its label
// holds the whole text, down to what the operator is to do.
TEST_F(MensagemExpedicao, APendingReceptionsTextsShowWholeOnTheFloorsScreen) {
  forms::ModalHooks::SetUnhooked(nullptr);
  kbtest::ModalWatch watch;
  std::vector<std::string> textos;
  for (const bool encerramento : {true, false})
    for (const bool emCurso : {true, false}) {
      recepcao::TNotificacaoPendente p;
      p.encerramento = encerramento;
      p.emCurso = emCurso;
      p.estacao = "RECEPCAO-DOCA-03 (SUPERVISOR)";
      p.timestamp = "31/12/2026 23:59:59";
      textos.push_back(recepcao::TextoNotificacaoPendente(p));
    }
  const auto inteiro = [](QWidget& janela, QLabel& rotulo, const std::string& texto) {
    SCOPED_TRACE(texto);
    const QRect tela = janela.frameGeometry();
    EXPECT_LE(tela.width(), 1366);
    EXPECT_LE(tela.height(), 768);
    EXPECT_GE(rotulo.font().pointSize(), 8);
    EXPECT_TRUE(rotulo.isVisible());
    const QString esperado = QString::fromStdString(texto);
    EXPECT_TRUE(rotulo.text() == esperado || QString(rotulo.text()).replace('\n', '\r') == esperado)
        << rotulo.text().toStdString();
    // Every line of the wrapped text inside the label, and the label inside the window.
    EXPECT_LE(rotulo.heightForWidth(rotulo.width()), rotulo.height());
    EXPECT_TRUE(janela.rect().contains(QRect(rotulo.mapTo(&janela, QPoint(0, 0)), rotulo.size())));
  };
  for (const std::string& texto : textos) {
    {
      kbtest::NextModal<TF_Mensagem_Expedicao> expedicao([&](TF_Mensagem_Expedicao& m) {
        inteiro(m, *m.lblMensagem, texto);
        kbtest::Key(m, Qt::Key_Return);
      });
      ExibirMensagemExpedicao(texto, 20);
    }
    {
      kbtest::NextModal<TF_MensagemPadrao> padrao([&](TF_MensagemPadrao& m) {
        inteiro(m, *m.lblMsg, texto);
        kbtest::Click(m.btnOk);
      });
      ExibeMensagem(texto, 20, false);
    }
  }
}

TEST_F(MensagemExpedicao, LayoutServiceSlicesTheCode) {
  recepcao::TLayoutCodigoBarras layout;
  layout.Carrega("7891234500118024500326121400012345002");
  ASSERT_TRUE(layout.Existe());
  EXPECT_EQ(layout.Itens().size(), 5u);
  EXPECT_EQ(layout.Campo(" 7891234500118024500326121400012345002 ", "NUMERO_CAIXA"),
            std::optional<std::string>("00012345002"));
  EXPECT_EQ(layout.Campo("7891234500118024500326121400012345002", "QUANTIDADE"), std::nullopt);
  layout.LocalizaParametros("EAN13", 37);
  EXPECT_EQ(layout.Itens().size(), 1u);
  layout.Carrega("123");
  EXPECT_FALSE(layout.Existe());
}

}  // namespace
