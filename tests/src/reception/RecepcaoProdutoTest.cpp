// The reception list: filters by company, type, state and period; colours; buttons; a new
// reception through the detail window; delete refused and allowed; the login gate of a change;
// the entry point opening the window; a render of the list.
#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

#include "erp/Users.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Login.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "src/reception/ReceptionFixture.h"
#include "support/TestPaths.h"

namespace {

using Fixture = ReceptionFixture;

// Checks each type code against its row: the place in the type choice, the two labels, and the
// detail window it opens. Codes D and M have position -1 because the choice has no button for
// them, and they open no detail window. Only X has two different labels, one in the list and
// another before the post.
TEST_F(Fixture, CodeTablesGiveTheLabelsOfEveryType) {
  struct Case {
    const char* codigo;
    int posicao;
    const char* lista;
    const char* antesPost;
    recepcao::JanelaDetalhe janela;
  } cases[] = {
      {"E", 0, "Transferência Produto", "Transferência Produto", recepcao::JanelaDetalhe::Produto},
      {"N", 1, "Retorno Estoque (NFe Cancelada)", "Retorno Estoque (NFe Cancelada)",
       recepcao::JanelaDetalhe::RetornoEstoque},
      {"X", 2, "Transferência Triangular", "Exportação", recepcao::JanelaDetalhe::Produto},
      {"C", 3, "Compra de Produtos", "Compra de Produtos", recepcao::JanelaDetalhe::Produto},
      {"R", 4, "Produto Rastreado", "Produto Rastreado", recepcao::JanelaDetalhe::Produto},
      {"A", 5, "Retorno de Armazenagem", "Retorno de Armazenagem", recepcao::JanelaDetalhe::Produto},
      {"D", -1, "Devolução", "Devolução", recepcao::JanelaDetalhe::Nenhuma},
      {"M", -1, "Entrada Material", "Entrada Material", recepcao::JanelaDetalhe::Nenhuma},
  };
  for (const Case& c : cases) {
    // The code lookup returns a pointer to a shared table entry, so the lookup by position below
    // can be compared by address instead of field by field.
    const recepcao::TipoRecepcao* t = recepcao::TipoPorCodigo(c.codigo);
    ASSERT_NE(t, nullptr) << c.codigo;
    EXPECT_EQ(t->posicao, c.posicao) << c.codigo;
    EXPECT_STREQ(t->rotuloLista, c.lista);
    EXPECT_STREQ(t->rotuloAntesPost, c.antesPost);
    EXPECT_EQ(t->janela, c.janela) << c.codigo;
    // Positions of -1 are skipped, since they cannot be turned back into one type: both D and M
    // carry that value.
    if (c.posicao >= 0) {
      EXPECT_EQ(recepcao::TipoPorPosicao(c.posicao), t);
    }
  }
  // Six captions match the six positions 0 to 5 above; D and M add none.
  EXPECT_EQ(recepcao::LegendasTipoRecepcao().size(), 6u);
  EXPECT_EQ(recepcao::RotuloFormaEntradaAntesPost("B"), std::optional<std::string>("Balança"));
  EXPECT_EQ(recepcao::RotuloFormaEntradaAntesPost("P"), std::nullopt);
  // The first flag is the closing and the second the finishing. A reception finished but not
  // closed still counts as open, so the closing is what moves it out of that state. The row
  // colours below follow the same rule.
  EXPECT_EQ(recepcao::EstadoDe(false, true), recepcao::EstadoRecepcao::Aberta);
  EXPECT_EQ(recepcao::EstadoDe(true, false), recepcao::EstadoRecepcao::Encerrada);
  EXPECT_EQ(recepcao::EstadoDe(true, true), recepcao::EstadoRecepcao::Finalizada);
}

// A stored code the table does not know (lowercase, blank, two letters) takes no type's rules: the
// checks that test "not this type" still run for it, the ones that test "this type" do not.
TEST(TiposRecepcao, AnUnknownCodeHasNoRule) {
  // Comparing addresses proves that the rules are the table's own entry and not a copy, for both
  // forms of the call: with the code as a character and as a one-letter string.
  for (const recepcao::TipoRecepcao& t : recepcao::TiposRecepcao()) {
    EXPECT_EQ(&recepcao::RegrasTipo(t.codigo), &t) << t.codigo;
    EXPECT_EQ(&recepcao::RegrasTipo(std::string(1, t.codigo)), &t) << t.codigo;
  }
  // The two lookups differ on an unknown code: RegrasTipo still returns a usable reference with
  // every flag false and no window, while TipoPorCodigo returns null. Callers of the first need no
  // null check, callers of the second do.
  for (const std::string codigo : {"", "e", "r", "EX", "Z", " "}) {
    const recepcao::TipoRecepcao& r = recepcao::RegrasTipo(codigo);
    EXPECT_EQ(r.janela, recepcao::JanelaDetalhe::Nenhuma) << codigo;
    EXPECT_EQ(recepcao::TipoPorCodigo(codigo), nullptr) << codigo;
    EXPECT_FALSE(r.rastreado || r.notaDeSaida || r.semOrdemCompra || r.semAlmoxarifado ||
                 r.semPlacaTransportadora || r.entradaPeloPedido || r.documentoNaConsistencia)
        << codigo;
  }
  // The code comes back already quoted, ready to be placed in SQL text as a literal.
  EXPECT_EQ(recepcao::CodigoSQL(recepcao::kTipoRetornoEstoque), "'N'");
}

// The third argument of Recepcao is the state: 0 is listed as open, 1 and 2 as closed, 3 as
// finalised. The next is the age in days, then the form of entry and the company. Reception 7 is
// of type D, which has no button, so it must appear in none of the results.
TEST_F(Fixture, ListFiltersByCompanyTypeStateAndPeriod) {
  Recepcao(1, "E", 0);
  Recepcao(2, "E", 1, 2);
  Recepcao(3, "E", 3, 10);
  Recepcao(4, "N", 0);
  Recepcao(5, "E", 0, 0, "L", 2);
  Recepcao(6, "E", 2);
  Recepcao(7, "D", 0);
  auto w = Lista();
  EXPECT_EQ(w->Caption(), "Recepção de Produto");
  EXPECT_EQ(w->Empresa(), 1);
  EXPECT_EQ(Ids(w->MainTable), std::vector<int>{1});  // at start: open receptions of the first type

  // Expected ids run from the highest down, whatever the dates: 6, 2, 1 although reception 2 is
  // two days old. With all states ticked and the period set to today, 2 and 3 drop out by age and
  // 6 and 1 remain. With no state ticked the list is empty, not unfiltered.
  struct Case {
    bool abertos, encerrados, finalizados, periodo;
    int tipo, empresa;
    std::vector<int> ids;
  } cases[] = {
      {true, true, false, false, 0, 1, {6, 2, 1}},   {false, false, true, false, 0, 1, {3}},
      {true, true, true, false, 0, 1, {6, 3, 2, 1}}, {false, true, false, false, 0, 1, {6, 2}},
      {true, false, false, false, 1, 1, {4}},        {true, true, true, true, 0, 1, {6, 1}},
      {true, false, false, false, 0, 2, {5}},        {false, false, false, false, 0, 1, {}},
  };
  // One window serves all the cases, so each case sets every filter again; a control left out
  // would keep the value of the case before.
  for (const Case& c : cases) {
    w->cbAbertos->setChecked(c.abertos);
    w->cbEncerrados->setChecked(c.encerrados);
    w->CheckBox2->setChecked(c.finalizados);
    w->cbPeriodo->setChecked(c.periodo);
    // The dates are filled in after the period box is set, because clicking that box clears its
    // editors. They are also set when the period is off, which shows that an unticked period
    // ignores them.
    w->SetData(w->cxDateEdit1, forms::Date());
    w->SetData(w->cxDateEdit2, forms::Date());
    w->rgTipoRecepcaoBotoes[static_cast<size_t>(c.tipo)]->setChecked(true);
    // The company is found by the code stored with the entry, not by its place in the box.
    w->DBLookupComboBox1->setCurrentIndex(
        w->DBLookupComboBox1->findData(QVariant::fromValue<qlonglong>(c.empresa)));
    w->AtualizaGrid();
    EXPECT_EQ(Ids(w->MainTable), c.ids)
        << c.abertos << c.encerrados << c.finalizados << c.periodo << c.tipo << c.empresa;
    // The parameters query must follow the chosen company too, or the list would show one company
    // under the settings of another.
    EXPECT_EQ(w->Q_Parametros.FieldByName("CODIGO_EMPRESA").AsInteger(), c.empresa);
  }
}

// Changing the type reloads the list by itself. Ticking the period only enables and clears its
// editors, so the operator can type both dates before B_Localiza applies them.
TEST_F(Fixture, TypeChoiceRefreshesAtOncePeriodWaitsForTheRefresh) {
  Recepcao(1, "E", 0);
  Recepcao(2, "N", 0);
  Recepcao(3, "N", 0, 5);
  auto w = Lista();
  w->SetTipoRecepcaoItemIndex(1);
  EXPECT_EQ(Ids(w->MainTable), (std::vector<int>{3, 2}));
  w->cbPeriodo->click();
  EXPECT_TRUE(w->cxDateEdit1->isEnabled());
  EXPECT_FALSE(TCF_Recepcao_Produto::DataDe(w->cxDateEdit1).has_value());
  // Still both receptions: the box is ticked, but the list has not been read again.
  EXPECT_EQ(Ids(w->MainTable), (std::vector<int>{3, 2}));
  w->SetData(w->cxDateEdit1, forms::Date());
  w->SetData(w->cxDateEdit2, forms::Date());
  w->B_Localiza->click();
  // Reception 3 is five days old and falls outside a period of today only.
  EXPECT_EQ(Ids(w->MainTable), std::vector<int>{2});
  w->cbPeriodo->click();
  EXPECT_FALSE(w->cxDateEdit2->isEnabled());
  // Unticking clears the dates as well as disabling the editors, so an old period does not come
  // back with the next tick.
  EXPECT_FALSE(TCF_Recepcao_Produto::DataDe(w->cxDateEdit2).has_value());
}

// The list shown with receptions of today, 1, 3 and 5 days ago (ids 10 + days) for the period
// typed by the operator's keys.
class Periodo : public Fixture {
 protected:
  // The receptions are inserted before the list is created, so its first read already holds them.
  // The window must be active, since the cases type with real key events that go to the focused
  // editor.
  void SetUp() override {
    Fixture::SetUp();
    for (int dias : {0, 1, 3, 5}) Recepcao(10 + dias, "E", 0, dias);
    // This is the fixture's Lista without arguments; the using declaration below keeps it visible
    // beside the overload that takes a period.
    w = Lista();
    w->show();
    ASSERT_TRUE(kbtest::Activate(*w));
  }
  // The window is destroyed while the fixture still stands, because its queries use what the
  // fixture set up.
  void TearDown() override {
    w->hide();
    w.reset();
    Fixture::TearDown();
  }
  // The date is taken from the database clock, with the time cut off by TRUNC, and written as the
  // editors show it. Counting back from the database's own day keeps the typed text in step with
  // the rows.
  std::string Dia(int atras) {
    return Scalar("SELECT TO_CHAR(TRUNC(SYSDATE) - " + std::to_string(atras) + ", 'DD/MM/YYYY') FROM DUAL")
        .AsString();
  }
  // Clicks near the left edge, on the box itself: a check box reacts only over its indicator and
  // label, so the middle of a wide one may miss. The expected state is passed in because a click
  // toggles, and a lost click would turn every later one round.
  void MarcaPeriodo(bool marcado) {
    QTest::mouseClick(w->cbPeriodo, Qt::LeftButton, {}, QPoint(8, w->cbPeriodo->height() / 2));
    ASSERT_EQ(w->cbPeriodo->isChecked(), marcado);
  }
  // The period from `de` to `ate` days ago typed as digits into its editors (over all they show
  // when `sobre`, selected by Ctrl+A), the list refreshed by Localiza: the ids it lists.
  std::vector<int> Lista(int de, int ate, bool sobre) {
    // Each date is typed without its slashes, so 05/03/2026 goes in as 05032026, and the editor
    // has to show it with them. Tab leaves the editor before its text is compared, so the check
    // sees the finished entry.
    for (auto [e, data] : {std::pair{w->cxDateEdit1, Dia(de)}, std::pair{w->cxDateEdit2, Dia(ate)}}) {
      QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(12, e->height() / 2));
      // Without the selection the digits would go in at the cursor, among those of the date
      // already shown.
      if (sobre) QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(e, QString::fromStdString(data).remove('/'));
      QTest::keyClick(e, Qt::Key_Tab);
      EXPECT_EQ(e->text().toStdString(), data) << e->objectName().toStdString();
    }
    kbtest::Click(*w, "B_Localiza");
    return Ids(w->MainTable);
  }
  using Fixture::Lista;
  // A period counted in days back from today, from the older end to the newer, with the ids it
  // should list.
  struct Caso {
    int de, ate;  // days ago
    std::vector<int> ids;
  };
  // Ids are 10 plus the age, so the answers can be read off the period: from 3 to 1 days ago gives
  // 13 and 11, and both end days count. From 1 to 3 days ago runs backwards and lists nothing.
  static std::vector<Caso> Casos() {
    return {{3, 1, {13, 11}}, {0, 0, {10}}, {5, 0, {15, 13, 11, 10}}, {1, 3, {}}, {5, 3, {15, 13}}};
  }
  std::unique_ptr<TF_Recepcao_Produto> w;
};

// The period as the operator sets it: the box ticked by a click (its editors cleared), each date
// typed as its digits into its cleared editor, the list refreshed by its Localiza button; again
// with the box ticked off and on for the next period, an empty one among them.
TEST_F(Periodo, TakesTheDatesTypedIntoItsClearedEditors) {
  // Unticking at the end of each pass makes the next tick start from cleared editors, which the
  // assertion on the text confirms before anything is typed.
  for (const Caso& c : Casos()) {
    MarcaPeriodo(true);
    ASSERT_EQ(w->cxDateEdit1->text().trimmed().toStdString(), "");
    EXPECT_EQ(Lista(c.de, c.ate, false), c.ids) << Dia(c.de) << " to " << Dia(c.ate);
    MarcaPeriodo(false);
  }
}

// A period changed as the operator changes it: the box stays ticked, and each date is typed over
// the one its editor shows (all of it selected by Ctrl+A first).
TEST_F(Periodo, TakesTheDatesTypedOverTheDatesItShows) {
  // The box is ticked once, outside the loop. The first period is typed into cleared editors, and
  // each later one over the dates of the period before.
  MarcaPeriodo(true);
  for (const Caso& c : Casos())
    EXPECT_EQ(Lista(c.de, c.ate, true), c.ids) << Dia(c.de) << " to " << Dia(c.ate);
}

TEST_F(Fixture, RowColoursFollowTheState) {
  // The colour depends on whether a date is present, so one value serves for both the closing and
  // the finishing.
  const db::Variant nada, data = db::Variant::DateTime(46000);
  // Without a closing date the row is blue, whatever the other two hold. Closed but not finished,
  // the printed flag decides: 0 is black, 1 is dark green, and another value or null gives no
  // colour at all. Closed and finished is dark green even when not printed.
  struct Case {
    db::Variant encerramento, fim, impresso;
    std::optional<QColor> cor;
  } cases[] = {
      {nada, nada, 0, QColor(Qt::blue)},      {nada, data, 1, QColor(Qt::blue)},
      {data, nada, 0, QColor(Qt::black)},     {data, nada, 1, QColor(Qt::darkGreen)},
      {data, nada, 7, std::nullopt},          {data, nada, nada, std::nullopt},
      {data, data, 0, QColor(Qt::darkGreen)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TF_Recepcao_Produto::CorDaLinha(c.encerramento, c.fim, c.impresso), c.cor)
        << c.encerramento.AsString() << "/" << c.fim.AsString() << "/" << c.impresso.AsString();

  // The grid paints the rows so.
  Recepcao(1, "E", 0);
  // State 2 is closed and printed, as the dark green row below shows.
  Recepcao(2, "E", 2);
  auto w = Lista();
  w->cbEncerrados->setChecked(true);
  w->AtualizaGrid();
  QAbstractItemModel* m = w->DBGrid1->model();
  ASSERT_EQ(m->rowCount(), 2);
  // The higher id comes first, so row 0 is the closed reception 2 and row 1 the open reception 1.
  EXPECT_EQ(m->data(m->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
  EXPECT_EQ(m->data(m->index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
}

// The close button depends on the state alone, the print button on the state and the employee's
// right together. An open reception can be closed but not printed, a closed one can be reopened
// and printed, and a finalised one can only be printed.
TEST_F(Fixture, CloseAndPrintButtonsFollowTheRowAndTheRight) {
  // An empty list: nothing to close or print.
  {
    auto w = Lista();
    EXPECT_FALSE(w->B_Encerra->isEnabled());
    EXPECT_FALSE(w->Encerrar1->isEnabled());
    EXPECT_FALSE(w->B_Imprime->isEnabled());
  }
  Recepcao(1, "E", 0);
  Recepcao(2, "E", 1);
  Recepcao(3, "E", 3);
  struct Case {
    int id;
    const char* legenda;
    bool encerra, imprime;
  } cases[] = {{1, "En&cerrar", true, false},
               {2, "Desfaz En&cerrar", true, true},
               {3, "Desfaz En&cerrar", false, true}};
  // The right is changed in the database first and a new window opened after it, so each pass
  // works with the value just stored.
  for (int direito : {1, 0}) {
    (*erp)->Execute(
        "UPDATE VESKA_RH.FUNCIONARIO SET IMPRIME_RECEPCAO_PRODUTO = :d WHERE USERNAME = 'OPERADOR'",
        {{"d", direito}});
    auto w = Lista();
    // At start-up the print button waits for the first move (the right is read after it).
    EXPECT_FALSE(w->B_Imprime->isEnabled());
    w->cbEncerrados->setChecked(true);
    w->CheckBox2->setChecked(true);
    w->AtualizaGrid();
    EXPECT_EQ(w->V_IMPRIME_RECEPCAO_PRODUTO, direito);
    for (const Case& c : cases) {
      // Moving the cursor is what updates the buttons, so the row must be found before they are
      // checked.
      ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(c.id)));
      EXPECT_EQ(w->B_Encerra->text().toStdString(), c.legenda) << c.id;
      EXPECT_EQ(w->B_Encerra->isEnabled(), c.encerra) << c.id;
      EXPECT_EQ(w->Encerrar1->isEnabled(), c.encerra) << c.id;
      // Reception 2 is closed, so its print button is on with the right at 1 and off at 0;
      // reception 1 is open and stays off in both passes.
      EXPECT_EQ(w->B_Imprime->isEnabled(), c.imprime && direito == 1) << c.id << direito;
      EXPECT_FALSE(w->Imprime2->isEnabled());
    }
  }
  // The employee row is matched exactly; without one the right is 0.
  (*erp)->Execute(
      "UPDATE VESKA_RH.FUNCIONARIO SET USERNAME = 'OPERADOR%', IMPRIME_RECEPCAO_PRODUTO = 1 "
      "WHERE USERNAME = 'OPERADOR'");
  // The only similar row now is OPERADOR% and it holds a right of 1, so a match by pattern could
  // let that 1 through; 0 shows that it was not taken.
  EXPECT_EQ(Lista()->V_IMPRIME_RECEPCAO_PRODUTO, 0);
  (*erp)->Execute("DELETE FROM VESKA_RH.FUNCIONARIO WHERE USERNAME = 'OPERADOR%'");
  // With the row gone altogether, the window still opens and the missing right counts as 0.
  auto w = Lista();
  EXPECT_EQ(w->V_IMPRIME_RECEPCAO_PRODUTO, 0);
}

TEST_F(Fixture, CloseButtonRunsTheCloseService) {
  Recepcao(1, "E", 0);
  int chamadas = 0;
  // Replaces the close service with a counter, so nothing is closed and the second call meets the
  // same open row. The service gets the list window and reads the reception from its current row.
  ServicosRecepcao().Encerrar = [&](TF_Recepcao_Produto& lista) {
    ++chamadas;
    EXPECT_EQ(lista.MainTable.FieldByName("ID_RECEPCAO_PRODUTO").AsInteger(), 1);
  };
  auto w = Lista();
  w->B_Encerra->click();
  w->Encerrar1->trigger();
  // One call from the button and one from the menu action: both lead to the same service.
  EXPECT_EQ(chamadas, 2);
}

// The detail window edits the list's own MainTable. The defaults are therefore checked on that
// query inside the hook, and the stored values afterwards with a separate statement.
TEST_F(Fixture, NewReceptionThroughTheDetailWindowGetsItsDefaults) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO) VALUES (88, 1, 4410)");
  auto w = Lista();
  ASSERT_NE(detalhe, nullptr);
  ASSERT_NE(retorno, nullptr);
  // The hook stands in for the operator while the window is open as a modal one: B_Novo's click
  // returns only after it has run. It has to be in place before the click.
  forms::ScopedModalHook<DetalheFalso> hook([&](DetalheFalso& d) {
    // The list creates its detail windows along with itself and reuses them, so the window opened
    // is the one already known.
    EXPECT_EQ(&d, detalhe);
    EXPECT_EQ(d.Modo, ModoDetalhe::Novo);
    EXPECT_TRUE(d.DataHabilitada);
    db::TQuery& t = w->MainTable;
    EXPECT_EQ(t.FieldByName("Tipo Recepção").AsString(), "E");
    EXPECT_EQ(t.FieldByName("Descrição Tipo Recepção").AsString(), "Transferência Produto");
    EXPECT_EQ(t.FieldByName("Forma Entrada").AsString(), "L");
    EXPECT_EQ(t.FieldByName("ORIGEM").AsString(), "M");
    EXPECT_EQ(t.FieldByName("IMPRESSO").AsInteger(), 0);
    EXPECT_EQ(t.FieldByName("TIPO_DOCUMENTO").AsString(), "P");
    EXPECT_EQ(t.FieldByName("Código Empresa").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("Data Recepção").AsDateTime(), forms::Date());
    // Only the numbers an operator knows are filled in. The save has to turn entity code 50 into
    // id 500 and order number 4410 into sequence 88.
    t.FieldByName("Código Entidade").SetAsInteger(50);
    t.FieldByName("Série").SetAsString("1");
    t.FieldByName("Número Pedido").SetAsInteger(4410);
    t.FieldByName("Ano Ordem Compra").SetAsInteger(2026);
    t.FieldByName("Número Ordem Compra").SetAsInteger(418);
    d.B_Grava->click();
  });
  w->B_Novo->click();
  // Without this count the test could pass with the window never opened, since the checks inside
  // the hook would simply not run.
  ASSERT_EQ(hook.Count(), 1);
  dialogs.VerifyAllShown();
  auto st = (*erp)->Prepare(
      "SELECT ID_ENTIDADE, SEQUENCIAL_PEDIDO, ORIGEM, USUARIO_INICIO, HORA_INICIO, TIPO_RECEPCAO, "
      "FORMA_ENTRADA, "
      "IMPRESSO, ID_RECEPCAO_PRODUTO FROM VESKA_VEN.RECEPCAO_PRODUTO");
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(st->Column(0).AsInteger(), 500);  // the entity id of code 50
  EXPECT_EQ(st->Column(1).AsInteger(), 88);   // the order of number 4410
  EXPECT_EQ(st->Column(2).AsString(), "M");
  EXPECT_EQ(st->Column(3).AsString(), "OPERADOR");
  EXPECT_FALSE(st->Column(4).IsNull());
  EXPECT_EQ(st->Column(5).AsString(), "E");
  EXPECT_EQ(st->Column(6).AsString(), "L");
  EXPECT_EQ(st->Column(7).AsInteger(), 0);  // the insert leaves the printed flag to the table's default
  EXPECT_GT(st->Column(8).AsInteger(), 0);
  // No second row: the save inserted the reception once.
  EXPECT_FALSE(st->Step());
  // The list's order column joins the year and the number, here 2026 and 418.
  EXPECT_EQ(w->MainTable.FieldByName("Ordem Compra").AsString(), "2026-418");

  // A new reception of type N opens the return-to-stock window.
  forms::ScopedModalHook<DetalheFalso> hookRetorno([&](DetalheFalso& d) {
    EXPECT_EQ(&d, retorno);
    d.Close();
  });
  w->SetTipoRecepcaoItemIndex(1);
  // Closing the window with the new record unsaved brings up this question. The answer no discards
  // it, which is why the count below stays at 1.
  dialogs.Expect(forms::mtConfirmation, "Dados alterados. Deseja gravar o registro?", forms::mrNo);
  w->B_Novo->click();
  EXPECT_EQ(hookRetorno.Count(), 1);
  EXPECT_EQ(retorno->Modo, ModoDetalhe::Novo);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO"), 1);
}

// A reception saved from the window holds what the database stored (the entity's id and the
// order looked up by their numbers, the creation stamp): it is saved again and again, as each box
// saves it, also after its entity changes; a change another station saved meanwhile is still
// refused.
TEST_F(Fixture, ASavedReceptionHoldsWhatWasStoredAndIsSavedAgain) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, NUMERO_PEDIDO) VALUES (88, 1, 4410)");
  auto w = Lista();
  // A second session on the same database, under another user, to play the other station.
  auto outraEstacao = erp::OpenSession(erp->Path(), "SUPERVISOR");
  forms::ScopedModalHook<DetalheFalso> hook([&](DetalheFalso& d) {
    db::TQuery& t = w->MainTable;
    t.FieldByName("Código Entidade").SetAsInteger(50);
    t.FieldByName("Número Pedido").SetAsInteger(4410);
    // The assertion ends only the hook's function when it fails, which is enough to keep the later
    // checks from working on an unsaved record.
    ASSERT_NO_THROW(d.Grava());
    EXPECT_EQ(t.FieldByName("ID_ENTIDADE").AsInteger(), 500);
    EXPECT_EQ(t.FieldByName("SEQUENCIAL_PEDIDO").AsInteger(), 88);
    EXPECT_FALSE(t.FieldByName("data_hora_inicio").IsNull());
    // Read after the first save, when the record has the id that the statements below need.
    const std::string id = t.FieldByName("ID_RECEPCAO_PRODUTO").AsString();
    // Entity 50 repeats the stored one, while 52 changes the id from 500 to 502. Each is saved
    // twice, because the second save succeeds only if the first left the record matching the
    // stored row.
    for (int entidade : {50, 52}) {
      SCOPED_TRACE(entidade);
      for (const char* observacao : {"primeira caixa", "segunda caixa"}) {
        t.Edit();
        t.FieldByName("Código Entidade").SetAsInteger(entidade);
        t.FieldByName("OBSERVACAO").SetAsString(observacao);
        EXPECT_NO_THROW(d.Grava());
        EXPECT_EQ(
            Scalar("SELECT OBSERVACAO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + id)
                .AsString(),
            observacao);
      }
    }
    EXPECT_EQ(t.FieldByName("ID_ENTIDADE").AsInteger(), 502);
    // Count is used here to read one number, the stored entity id, not to count rows.
    EXPECT_EQ(Count("SELECT ID_ENTIDADE FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + id),
              502);
    // Another station saves the header: this copy is now stale and its save is refused.
    outraEstacao->Execute(
        "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET PLACA_VEICULO = 'ABC1D23' WHERE "
        "ID_RECEPCAO_PRODUTO = " +
        id);
    // The edit touches the remark and the other station changed the plate. The save is still
    // refused, so staleness is judged for the whole record and not just for the columns edited
    // here.
    t.Edit();
    t.FieldByName("OBSERVACAO").SetAsString("cópia antiga");
    try {
      d.Grava();
      // Reached only if the save went through; the expected way out is the exception.
      ADD_FAILURE() << "a stale copy was saved";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("alterado por outro usuário"), std::string::npos) << e.what();
    }
    // The other station's plate is still there, so the refused save overwrote nothing.
    EXPECT_EQ(Scalar("SELECT PLACA_VEICULO FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " + id)
                  .AsString(),
              "ABC1D23");
    // Drops the refused edit first, so that no unsaved change is left when the window is
    // cancelled.
    t.Cancel();
    d.Cancela();
    d.SetModalResult(forms::mrCancel);
  });
  w->B_Novo->click();
  ASSERT_EQ(hook.Count(), 1);
  EXPECT_TRUE(dialogs.VerifyAllShown());
}

// Four receptions for four outcomes: 2 is closed, 3 is open with an item, 4 is closed behind the
// list's back, and 1 is open and empty, the only one that goes.
TEST_F(Fixture, DeleteIsRefusedForClosedReceptionsAndThoseWithItems) {
  Recepcao(1, "E", 0);
  Recepcao(2, "E", 1);
  Recepcao(3, "E", 0);
  Recepcao(4, "E", 0);
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO) VALUES "
      "(1, 3)");
  auto w = Lista();
  w->cbEncerrados->setChecked(true);
  w->AtualizaGrid();
  // Closed elsewhere after the list was read.
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE WHERE ID_RECEPCAO_PRODUTO = 4");
  // Reception 4 still looks open in the list, so its refusal shows that the state is read from the
  // database at the moment of deletion.
  struct Case {
    int id;
    const char* recusa;  // null: deleted
  } cases[] = {
      {2, "Não é permitido excluir uma recepção já encerrada!"},
      {4, "Não é permitido excluir uma recepção já encerrada!"},
      {3, "Não é permitido excluir uma recepção que possui itens!"},
      {1, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(c.id))) << c.id;
    // The confirmation comes first and the refusal only after a yes, so the dialogs are expected
    // in that order.
    dialogs.Expect(forms::mtConfirmation, "Deseja excluir registro?", forms::mrYes);
    if (c.recusa) dialogs.Expect(forms::mtError, c.recusa, forms::mrOk);
    w->B_Exclui->click();
    dialogs.VerifyAllShown();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO WHERE ID_RECEPCAO_PRODUTO = " +
                    std::to_string(c.id)),
              c.recusa ? 1 : 0)
        << c.id;
  }
  EXPECT_EQ(detalhe->Modo, ModoDetalhe::Exclui);
  // Answering no deletes nothing.
  w->AtualizaGrid();
  // Reception 3 survived its refusal above and is used again.
  ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(3)));
  dialogs.Expect(forms::mtConfirmation, "Deseja excluir registro?", forms::mrNo);
  w->B_Exclui->click();
  // Of the four receptions only 1 was deleted, by the loop.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM VESKA_VEN.RECEPCAO_PRODUTO"), 3);
}

// Asks for a change and gets a view: a reception closed in the meantime still opens, but in
// consultation mode with saving disabled, after a message that says so.
TEST_F(Fixture, ClosedReceptionOpensViewOnly) {
  Recepcao(1, "E", 0);
  auto w = Lista();
  // Closed after the list was read: the state is read again by id.
  (*erp)->Execute("UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET DATA_ENCERRAMENTO = SYSDATE");
  dialogs.Expect({forms::DialogKind::MessageBox, forms::mtInformation,
                  std::string("Recepção Encerrada !!!\r\nSerá possível somente visualizar os dados."),
                  std::string(".:: Informação ::."), forms::mrOk, std::nullopt, nullptr});
  forms::ScopedModalHook<DetalheFalso> hook([&](DetalheFalso& d) {
    EXPECT_EQ(d.Modo, ModoDetalhe::Consulta);
    EXPECT_FALSE(d.Habilita);
    EXPECT_FALSE(d.B_Grava->isEnabled());
    d.Close();
  });
  w->B_Altera->click();
  EXPECT_EQ(hook.Count(), 1);
  // The flag records that the reception was found closed on this attempt.
  EXPECT_TRUE(w->Encerrou);
  dialogs.VerifyAllShown();
}

// The login dialog answered with a password typed as given.
struct Login {
  std::string senha;
  std::string usuario;  // empty: the one the dialog shows
};

// The form of entry and the type decide whether a login is asked. Reader entry opens directly and
// manual entry asks for a user with the right. A return to stock asks even with reader entry, but
// there the password of a user without the right is enough.
TEST_F(Fixture, ChangeBehindTheLoginGate) {
  Recepcao(1, "E", 0, 0, "M");
  Recepcao(2, "E", 0, 0, "L");
  Recepcao(3, "R", 0, 0, "B");
  Recepcao(4, "N", 0, 0, "L");
  // `tipo` is the position of the type in the choice and has to match the reception: number 3 is
  // of type R, so it is found only under position 4. `habilita` is separate from `abre` because
  // the traced reception opens with its panels off.
  struct Case {
    const char* nome;
    int id, tipo;
    std::vector<Login> tentativas;  // empty: no login asked
    bool abre, habilita;
    std::vector<std::string> mensagens;
  } cases[] = {
      {"reader mode needs no login", 2, 0, {}, true, true, {}},
      {"scale mode of a traced reception opens without panels", 3, 4, {}, true, false, {}},
      {"manual mode, user with the right", 1, 0, {{kSenhaSupervisor, "SUPERVISOR"}}, true, true, {}},
      {"manual mode, user without the right",
       1,
       0,
       {{erp::TestDatabase::UserPassword(), ""}},
       false,
       false,
       {"Usuário sem permissão para esta Operação! "}},
      {"wrong password then right one",
       1,
       0,
       {{"errada", "SUPERVISOR"}, {kSenhaSupervisor, "SUPERVISOR"}},
       true,
       true,
       {"Senha e usuário não combinam !"}},
      {"password typed in capitals goes in lower case",
       1,
       0,
       {{"SENHA-FORTE9", "SUPERVISOR"}},
       true,
       true,
       {}},
      {"a wrong password stays wrong in any case",
       1,
       0,
       {{"senha-forte8", "SUPERVISOR"}, {"SENHA-FORTE8", "SUPERVISOR"}, {"Senha-Forte8", "SUPERVISOR"}},
       false,
       false,
       {"Senha e usuário não combinam !", "Senha e usuário não combinam !", "Senha e usuário não combinam !",
        "Usuário sem permissão para esta Operação! "}},
      {"return to stock asks the password only",
       4,
       1,
       {{erp::TestDatabase::UserPassword(), ""}},
       true,
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    auto w = Lista();
    w->SetTipoRecepcaoItemIndex(c.tipo);
    ASSERT_TRUE(w->MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(c.id)));
    // The messages are queued before the click, since the whole exchange takes place inside it.
    // After three wrong passwords come three mismatch messages and then the one about permission.
    for (const std::string& m : c.mensagens) dialogs.Expect(forms::mtError, m, forms::mrOk);
    size_t tentativa = 0;
    forms::ScopedModalHook<TF_Login> login([&](TF_Login& l) {
      EXPECT_TRUE(l.Edit1->isEnabled()) << "any user with the right may release";
      l.FormShow();
      l.FormActivate();
      EXPECT_EQ(l.Edit1->text().toStdString(), "OPERADOR");
      // Tries go on until access is granted, which is result 6, or the case has no more. With a
      // wrong password and then the right one, the first pass leaves another result and the second
      // ends the loop.
      while (tentativa < c.tentativas.size() && l.MrResult != 6) {
        const Login& t = c.tentativas[tentativa++];
        // When no user is given, the name the dialog proposes stays, so the attempt is made as
        // OPERADOR.
        if (!t.usuario.empty()) l.Edit1->setText(QString::fromStdString(t.usuario));
        l.Edit2->setText(QString::fromStdString(t.senha));
        l.B_OkClick();
        EXPECT_FALSE(l.Database_Login.Connected());  // no trial connection stays open
        if (l.Tentativas >= l.TentativasMaximas) break;
      }
    });
    forms::ScopedModalHook<DetalheFalso> janela([&](DetalheFalso& d) {
      EXPECT_EQ(d.Modo, ModoDetalhe::Altera);
      EXPECT_EQ(d.Habilita, c.habilita);
      if (!c.tentativas.empty()) {
        EXPECT_TRUE(w->vLoginConectou);  // released for this change
      }
      d.Close();
    });
    w->B_Altera->click();
    // A case without attempts must not show the dialog at all; the others show it once, and all
    // their attempts happen within that one showing.
    EXPECT_EQ(login.Count(), c.tentativas.empty() ? 0 : 1);
    EXPECT_EQ(janela.Count(), c.abre ? 1 : 0);
    EXPECT_FALSE(w->vLoginConectou);  // the release ends with the change
    dialogs.VerifyAllShown();
    // Removes what a failed case may have left expected, so it does not disturb the next one.
    dialogs.Clear();
  }
}

// Connecting and being granted are separate results. OPERADOR with the right password connects,
// yet gets 7 when the manual weight right is asked and 6 when none is. A wrong password and an
// unknown user give the same message, without connecting.
TEST_F(Fixture, LoginDialogOutcomes) {
  auto w = Lista();
  struct Case {
    const char* usuario;
    std::string senha;
    const char* direito;
    int resultado;
    bool conectou;
    bool mensagem;
  } cases[] = {
      {"SUPERVISOR", kSenhaSupervisor, kDireitoPesoManual, 6, true, false},
      {"OPERADOR", erp::TestDatabase::UserPassword(), kDireitoPesoManual, 7, true, false},
      {"OPERADOR", erp::TestDatabase::UserPassword(), "", 6, true, false},
      {"SUPERVISOR", "nada", "", 7, false, true},
      {"NINGUEM", "nada", "", 7, false, true},
  };
  for (const Case& c : cases) {
    if (c.mensagem) dialogs.Expect(forms::mtError, "Senha e usuário não combinam !", forms::mrOk);
    TF_Login l(w.get(), w.get());
    l.Direito = c.direito;
    l.Edit1->setText(c.usuario);
    l.Edit2->setText(QString::fromStdString(c.senha));
    l.B_OkClick();
    EXPECT_EQ(l.MrResult, c.resultado) << c.usuario << c.direito;
    EXPECT_EQ(l.conectou, c.conectou) << c.usuario;
    // The list is released only by result 6. The cases alternate between granted and refused, so a
    // refusal must also leave no release standing from the case before.
    EXPECT_EQ(w->vLoginConectou, c.resultado == 6) << c.usuario;
    // The user name is kept whenever the connection worked, even if the right was then refused.
    EXPECT_EQ(l.current_user, c.conectou ? c.usuario : "");
    if (c.conectou) {
      EXPECT_EQ(l.codigo_user,
                Scalar(std::string("SELECT USER_ID FROM ALL_USERS WHERE USERNAME = '") + c.usuario + "'")
                    .AsInteger());
    }
    // The password box is emptied after success and failure alike.
    EXPECT_TRUE(l.Edit2->text().isEmpty());
    dialogs.VerifyAllShown();
  }
  // Cancel after a refusal.
  dialogs.Expect(forms::mtError, "Senha e usuário não combinam !", forms::mrOk);
  TF_Login l(w.get(), w.get());
  l.Edit1->setText("SUPERVISOR");
  l.Edit2->setText("x");
  l.B_OkClick();
  EXPECT_EQ(l.MrResult, 7);
  int esc = Qt::Key_Escape;
  l.FormKeyDown(esc, Qt::NoModifier);
  // Escape replaces the refusal, 7, with the result of a cancel, 2.
  EXPECT_EQ(l.MrResult, 2);
  EXPECT_FALSE(w->vLoginConectou);
  // Rights are matched exactly, not by pattern.
  (*erp)->Execute("UPDATE VESKA_RH.FUNCIONARIO SET USERNAME = 'SUPERVISOR%' WHERE USERNAME = 'SUPERVISOR'");
  // The stored name is now SUPERVISOR%, so neither SUPERVISOR nor SUPERVISORX may match it. The
  // lowercase spelling does, because letter case is ignored in names.
  EXPECT_FALSE(TCF_Login::FuncionarioTemDireito("SUPERVISOR", kDireitoPesoManual));
  EXPECT_FALSE(TCF_Login::FuncionarioTemDireito("SUPERVISORX", kDireitoPesoManual));
  EXPECT_TRUE(TCF_Login::FuncionarioTemDireito("supervisor%", kDireitoPesoManual));
  // A right that is more than a single name raises an exception instead of answering no.
  EXPECT_THROW(TCF_Login::FuncionarioTemDireito("SUPERVISOR", "PESO_MANUAL, 1"), forms::Exception);
}

// The argument chooses how the window opens: with true it is modal and the hook sees it, with
// false the call returns and leaves it on screen.
TEST_F(Fixture, EntryPointOpensTheListWindow) {
  Recepcao(1, "E", 0);
  int vistas = 0;
  forms::ScopedModalHook<TF_Recepcao_Produto> hook([&](TF_Recepcao_Produto& w) {
    ++vistas;
    EXPECT_EQ(w.Name(), "F_Recepcao_Produto");
    w.FormShow();
    EXPECT_EQ(Ids(w.MainTable), std::vector<int>{1});
    w.Close();
  });
  kb::Ex_F_Recepcao_Produto(true);
  EXPECT_EQ(vistas, 1);
  kb::Ex_F_Recepcao_Produto(false);
  // The modal window closed by the hook is no longer counted; only the second one is open.
  EXPECT_EQ(kb::OpenReceptionWindows(), 1);
  TF_Recepcao_Produto* aberta = nullptr;
  // The call hands back no pointer, so the visible window is looked for among the application's
  // top-level ones.
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* w = dynamic_cast<TF_Recepcao_Produto*>(t); w && w->isVisible()) aberta = w;
  ASSERT_NE(aberta, nullptr);
  EXPECT_NE(aberta->F_Recepcao_Produto_Detalhe(), nullptr);
  aberta->Close();
  // The window object is still there after its close and can be asked about; the detail window it
  // held is already gone.
  EXPECT_FALSE(aberta->isVisible());
  EXPECT_EQ(aberta->F_Recepcao_Produto_Detalhe(), nullptr);  // released with the close
}

// Writes a picture of the list for a person to look at. Nothing is compared, so it fails only if
// the image cannot be saved.
TEST_F(Fixture, RendersTheListWindow) {
  (*erp)->Execute(
      "INSERT INTO VESKA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL) VALUES (9, "
      "'Rodofrio')");
  // The remainder by 4 spreads the states: receptions 1 to 6 get 1, 2, 3, 0, 1, 2, so each state
  // is in the picture. Both boxes are ticked below so that none is filtered out.
  for (int i = 1; i <= 6; ++i) Recepcao(i, "E", i % 4, i);
  (*erp)->Execute(
      "UPDATE VESKA_VEN.RECEPCAO_PRODUTO SET SEQUENCIAL_TRANSPORTADORA = 9, PLACA_VEICULO = 'QBC-4D21', "
      "NUMERO_NOTA_ENTRADA = 31000 + ID_RECEPCAO_PRODUTO");
  auto w = Lista();
  w->cbEncerrados->setChecked(true);
  w->CheckBox2->setChecked(true);
  w->AtualizaGrid();
  w->resize(1200, 520);
  w->show();
  // Lets the pending show and layout events run before the window is grabbed.
  QApplication::processEvents();
  ASSERT_TRUE(w->grab().save(QString(KB_BINARY_DIR) + "/tf_recepcao_produto.png"));
  w->hide();
}

}  // namespace

namespace {

// The company's mask is stored in both passes, and only the country code decides whether it is
// used.
TEST_F(ReceptionFixture, InvoiceMaskOfCountry5860AppliesFromTheFirstRefresh) {
  (*erp)->Execute(
      "INSERT INTO VESKA_MAT.NOTA_ENTRADA_PARAMETROS (CODIGO_EMPRESA, MASCARA_NUMERO_DOCUMENTO) "
      "VALUES (1, '000-000')");
  Recepcao(1, "E", 0);
  // The country is changed before the window is created, and each pass has its own window, so no
  // format carries over from the pass before.
  for (int pais : {5860, 1058}) {
    (*erp)->Execute("UPDATE VESKA.CONFIG_VESKA SET CODIGO_PAIS_EMPRESA = :p", {{"p", pais}});
    auto w = Lista();
    // Right after opening there is no mask for either country; it is put on the fields by
    // AtualizaGrid, not by the first read of the list.
    EXPECT_EQ(w->MainTable.FieldByName("Número Nota Entrada").DisplayFormat, "") << pais;
    w->AtualizaGrid();
    // The mask 000-000 is expected for 5860 and no format for 1058, on the invoice number both
    // shown and edited, and on DOCUMENTO as shown.
    const std::string esperada = pais == 5860 ? "000-000" : "";
    EXPECT_EQ(w->MainTable.FieldByName("Número Nota Entrada").DisplayFormat, esperada) << pais;
    EXPECT_EQ(w->MainTable.FieldByName("Número Nota Entrada").EditFormat, esperada) << pais;
    EXPECT_EQ(w->MainTable.FieldByName("DOCUMENTO").DisplayFormat, esperada) << pais;
  }
}

}  // namespace
