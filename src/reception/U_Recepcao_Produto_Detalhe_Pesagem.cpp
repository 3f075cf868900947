// Product weighing of the detail window: product entry, tare, the confirm and the weighing that
// composes an own box code per part and hands it to the dispatcher.
#include <QGridLayout>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <utility>

#include "base/C_PesquisaGlobal5.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "peripherals/Rotinas.h"
#include "peripherals/U_RotinaBalanca.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Pesagem_Produto.h"
#include "reception/U_Recepcao_Produto_Detalhe.h"
#include "reception/U_Recepcao_Produto_Quantidade_Etiqueta.h"
#include "reception/U_Recepcao_Produto_Sequencia.h"
#include "reception/U_Recepcao_Regras_Caixa.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

const char* const kAdvertencia = ".:: Advertência ::.";

}  // namespace

// ---------------------------------------------------------------------------------------------
// Wiring.

void TF_Recepcao_Produto_Detalhe::ConectaPesagem() {
  // A click passes a null sender. B_PesagemClick compares the sender with ComDataPacketBalanca, so
  // this null is what marks the call as the operator's and not as the scale's answer.
  forms::Connect(B_Pesagem, &QToolButton::clicked, this, [this] { B_PesagemClick(nullptr); });
  forms::Connect(B_Produto, &QToolButton::clicked, this, [this] { B_ProdutoClick(); });
  forms::Connect(btnNumeroCaixa, &QToolButton::clicked, this, [this] { btnNumeroCaixaClick(); });
  // Leaving the field is what runs the lookup, for the product here and for the box number below.
  // Code that fills either field itself has to call the exit handler afterwards, as the two search
  // buttons do.
  forms::Events(edProduto).OnExit = [this] { edProdutoExit(); };
  forms::Events(edProduto).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) { edProdutoKeyDown(key); };
  forms::Events(edtNumeroCaixa).OnExit = [this] { edtNumeroCaixaExit(); };
  forms::Events(edtNumeroCaixa).OnKeyDown = [this](int& key, Qt::KeyboardModifiers) {
    edtNumeroCaixaKeyDown(key);
  };
}

// ---------------------------------------------------------------------------------------------
// Small reads.

double TF_Recepcao_Produto_Detalhe::BuscaProximaSequenceCaixa() {
  // nextval takes the number out of the Oracle sequence for good: a rollback does not give it
  // back, so a weighing refused later leaves a gap in the box numbers.
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("select /*PRG #315*/ veska_pcp.sq_numero_caixa.nextval caixa from dual");
  q.Open();
  // 0 stands for "no number"; DecideParte aborts the weighing when it gets it.
  return q.IsEmpty() ? 0 : q.FieldByName("caixa").AsFloat();
}

// Tells whether the product may only be received with its automatic standard weight. Entry form
// 'P' is that very form, so there the answer is false without a query, and edProdutoExit makes the
// opposite check with its own select.
bool TF_Recepcao_Produto_Detalhe::ProdutoPesoPadraoAutomatico(const std::string& codigoProduto) {
  if (FormaEntrada() == 'P') return false;
  return recepcao::ValorConsulta(
             "SELECT COUNT(*) FROM veska_ven.produto WHERE codigo_produto = :codigo "
             "AND permite_peso_padrao = 1 AND tipo_peso_padrao = 'A'",
             {{"codigo", forms::Trim(codigoProduto)}})
             .AsInteger() > 0;
}

// True means refused, with the message already shown. A product with no stock row for the
// warehouse gives a null and is refused just like one whose row has ativo = 0.
bool TF_Recepcao_Produto_Detalhe::ProdutoInativoAlmoxarifado() {
  const std::string almoxarifado = forms::Trim(Campo("Código Almoxarifado").AsString());
  const std::string produto = recepcao::TextoDoEdit(edProduto);
  const db::Variant ativo = recepcao::ValorConsulta(
      "SELECT e.ativo FROM veska_mat.estoque e, veska_ven.produto p WHERE e.codigo_material = "
      "p.codigo_material "
      "AND p.codigo_produto = :produto AND e.codigo_almoxarifado = :almoxarifado",
      {{"produto", produto}, {"almoxarifado", recepcao::NumeroDigitado(almoxarifado)}});
  if (!ativo.IsNull() && ativo.AsInteger() != 0) return false;
  ExibeMensagem("O almoxarifado " + almoxarifado + " não está ativo para o Produto " + produto +
                    "! Verifique os dados no cadastro de Produto !",
                14, false);
  return true;
}

double TF_Recepcao_Produto_Detalhe::Redonda(double valor) {
  return recepcao::Redonda(valor);
}

// ---------------------------------------------------------------------------------------------
// Tares.

double TF_Recepcao_Produto_Detalhe::BuscaTaraCarretilha() {
  // All five tare members are cleared together, so that after this call no packaging, box or rack
  // tare of an earlier product stays beside the trolley's.
  p_pesoCarretilha = p_pesoGancheira = p_tara_embalagem = p_tara_caixa = p_tara_total_und = 0;
  // The company parameters are opened on first need and then reused while the query stays active.
  // CalculaTaraProduto opens the same query in the same way, so either method may come first.
  if (!Q_Parametros.Active()) {
    Q_Parametros.ParamByName("codigo_empresa").SetAsInteger(lista_.Empresa());
    Q_Parametros.Open();
  }
  if (!Q_Parametros.IsEmpty()) p_pesoCarretilha = Q_Parametros.FieldByName("tara_carretilha").AsFloat();
  return p_pesoCarretilha;
}

// Returns the whole tare of the weighing and leaves its components in the p_ members. The trolley
// and rack tares are zeroed first because only the "CCO" branch sets them; for other products they
// add nothing to the final sum.
double TF_Recepcao_Produto_Detalhe::CalculaTaraProduto(const std::string& codigoProduto) {
  p_pesoCarretilha = 0;
  p_pesoGancheira = 0;
  // The number of boxes counts only while the hook rack is ticked. Otherwise the tare is taken for
  // one box, whatever number is still in SpinGancheira.
  const double qtdCaixa = cbGancheira->isChecked() ? SpinGancheira->value() : 1;
  const recepcao::TTaraProduto tara = recepcao::TaraProduto(forms::Trim(codigoProduto), qtdCaixa);
  p_tara_embalagem = tara.embalagem;
  p_tara_caixa = tara.caixa;
  p_tara_total_und = tara.totalPorCaixa;
  if (!tara.achou) return 0;
  // A "CCO" product weighs with its trolley and, when it uses one, its hook rack: the product's own
  // tares, else the company's.
  if (forms::UpperCase(forms::Trim(tara.tipoClassificacao)) == "CCO") {
    if (!Q_Parametros.Active()) {
      Q_Parametros.ParamByName("codigo_empresa").SetAsInteger(lista_.Empresa());
      Q_Parametros.Open();
    }
    // A company without a parameter row counts as a tare of 0, so the sum below still works.
    auto parametro = [this](const char* campo) {
      return Q_Parametros.IsEmpty() ? 0.0 : Q_Parametros.FieldByName(campo).AsFloat();
    };
    // A product tare of 0 means "not set" and gives way to the company's. For example, a product
    // with 0 and a company with 12.5 weigh with 12.5, while a product with 9 keeps its 9.
    p_pesoCarretilha = tara.taraCarretilha > 0 ? tara.taraCarretilha : parametro("tara_carretilha");
    if (tara.utilizaGancheira)
      p_pesoGancheira = tara.taraGancheira > 0 ? tara.taraGancheira : parametro("tara_gancheira");
  }
  return tara.total + p_pesoCarretilha + p_pesoGancheira;
}

// ---------------------------------------------------------------------------------------------
// Product entry and lookup.

void TF_Recepcao_Produto_Detalhe::edProdutoExit() {
  // Looks up the typed product in steps: the code is resolved to a sequencial_produto under the
  // rules of the reception type and entry form, then the product's data fill the labels, tare and
  // flags, then a blocked material is turned away, and last the label layout and the fields are
  // set. B_ProdutoClick and the weight-range step of B_PesagemClick call it directly.
  const std::string codigo = recepcao::TextoDoEdit(edProduto);
  const double numero = recepcao::NumeroDigitado(codigo);
  const recepcao::TipoRecepcao& T = recepcao::RegrasTipo(Tipo());
  const std::string forma = forms::UpperCase(Campo("Forma Entrada").AsString());
  const char M = forma.empty() ? 0 : forma[0];
  // The decimals are those stored on edPeso by an earlier lookup, since the property is set
  // further down, once the product's data are read. Before any product has set it, 3 applies.
  const int casasPeso =
      edPeso->property("casasDecimais").isValid() ? edPeso->property("casasDecimais").toInt() : 3;
  auto poePeso = [&](QLineEdit* e, double v, int casas) {
    e->setText(QString::fromStdString(forms::FormatFloat(casas == 1 ? "0.0" : "0.000", v)));
  };
  auto volta = [&] {
    if (forms::CanFocus(edProduto)) SetActiveControl(edProduto);
  };
  // Stays 0 when no product was typed or found, and DefineLayoutEtiqueta at the end then receives
  // 0.
  double sequencial = 0;
  if (numero <= 0) {
    L_Produto->clear();
    peso_minimo = 0;
    // Nor the group and family of a product no longer typed.
    for (QLabel* l : {lblDescricaoGrupo, lblDescricaoFamilia}) l->clear();
  } else {
    // 2
    if (T.pesoPadrao && ProdutoPesoPadraoAutomatico(codigo)) {
      ExibeMensagem(
          "Esse produto está configurado como Peso Padrão Automático. Não é permitido fazer a entrada com "
          "uma forma diferente de Peso Padrão! Verifique as Informações Complementares do Produto",
          16, false);
      return;
    }
    // 3
    db::Variant seq;
    // Three ways to resolve the code. An untraced reception takes any existing product. With form
    // 'P' the product must have the automatic standard weight, which also supplies weight and
    // tare. A traced reception accepts only products in the traceability map of this reception.
    // The first way leaves a null for an unknown code, which is reported further down; the other
    // two report it themselves and return.
    if (!T.rastreado && M != 'P') {
      seq = recepcao::ValorConsulta(
          "SELECT sequencial_produto FROM veska_ven.produto WHERE codigo_produto = :codigo",
          {{"codigo", codigo}});
    } else if (!T.rastreado) {
      db::TQuery q;
      q.DatabaseName = "Data_Base";
      q.SQL.SetText(
          "SELECT sequencial_produto, codigo_produto, permite_peso_padrao, tipo_peso_padrao, "
          "NVL(TARA_PRODUCAO, 0) + NVL(TARA_CARRETILHA, 0) + NVL(TARA_GANCHEIRA, 0) TARA_TOTAL, peso_liquido "
          "FROM veska_ven.produto WHERE codigo_produto = :codigo AND permite_peso_padrao = 1 "
          "AND tipo_peso_padrao = 'A'");
      q.ParamByName("codigo").SetAsString(codigo);
      q.Open();
      if (q.IsEmpty()) {
        forms::MessageDlg(
            "Este Produto não está marcado como Peso Padrão Automático! Verifique as Informações "
            "Complementares no Cadastro do Produto!",
            forms::mtWarning, {forms::mbOK});
        poePeso(edPeso, 0, casasPeso);
        poePeso(edtTara, 0, 3);
        volta();
        return;
      }
      seq = q.FieldByName("sequencial_produto").Value();
      poePeso(edPeso, q.FieldByName("peso_liquido").AsFloat(), casasPeso);
      poePeso(edtTara, q.FieldByName("TARA_TOTAL").AsFloat(), 3);
    } else {
      seq = recepcao::ValorConsulta(
          "SELECT p.sequencial_produto FROM veska_ven.produto p WHERE p.codigo_produto = :codigo AND EXISTS "
          "(SELECT 1 FROM veska_pcp.recepcao_item_rastreado r WHERE r.sequencial_produto = "
          "p.sequencial_produto "
          "AND r.id_recepcao_produto = :recepcao)",
          {{"codigo", codigo}, {"recepcao", Campo("ID_RECEPCAO_PRODUTO").AsFloat()}});
      if (seq.IsNull()) {
        ExibeMensagem(
            "Produto não existe no mapeamento de rastreabilidade!\r\rPressione <F3> para consultar os "
            "produtos válidos.",
            12, false);
        volta();
        return;
      }
    }
    if (!seq.IsNull()) {
      // 4
      db::TQuery p;
      p.DatabaseName = "Data_Base";
      p.SQL.SetText(
          "SELECT p.descricao, p.sequencial_produto, NVL(p.PESO_BRUTO * 0.15,0) peso_minimo, "
          "p.apuracao_quantidade_expedida, p.forma_movimentacao, NVL(p.utiliza_gancheira, 0) "
          "utiliza_gancheira, "
          "NVL(p.quantidade_caixa_pallet, 0) quantidade_caixa_pallet, g.descricao grupo, f.descricao "
          "familia, "
          "NVL(l.carne_com_osso, 0) carne_com_osso "
          "FROM veska_ven.produto p, veska_mat.material m, veska_mat.grupo g, veska_mat.familia f, "
          "veska_ven.linha l "
          "WHERE m.codigo_material(+) = p.codigo_material AND g.codigo_grupo(+) = m.codigo_grupo "
          "AND f.codigo_familia(+) = m.codigo_familia AND l.codigo_linha(+) = p.codigo_linha "
          "AND p.sequencial_produto = :seq");
      p.ParamByName("seq").SetValue(seq);
      p.Open();
      // Set only now that the product was found, as it decides the label layout chosen at the end.
      sequencial = seq.AsFloat();
      L_Produto->setText(QString::fromStdString(p.FieldByName("descricao").AsString()));
      peso_minimo = p.FieldByName("peso_minimo").AsFloat();
      v_apuracao_estoque = p.FieldByName("apuracao_quantidade_expedida").AsFloat();
      produto_utiliza_rfid = forms::UpperCase(p.FieldByName("forma_movimentacao").AsString()) == "R";
      // The product asks for RFID and the terminal has none: weight and tare go to zero and the
      // focus returns to the product, so nothing is ready to be confirmed. The handler ends here,
      // before the tare is calculated.
      if (produto_utiliza_rfid && !terminal_utiliza_rfid) {
        forms::MessageDlg(
            "Este produto tem a forma de movimentação configurada para utilizar RFID, \r\nporém o "
            "terminal não está parametrizado para uso de Leitor RFID. Verifique!",
            forms::mtWarning, {forms::mbOK});
        poePeso(edPeso, 0, casasPeso);
        poePeso(edtTara, 0, 3);
        volta();
        return;
      }
      // 5
      if (numero != codigoPesagemAntigo) {
        // Runs only when the code differs from the last one handled, so leaving the field again
        // with the same product keeps a tare changed on the screen. The product's tare is used
        // only when v_tara_recepcao is "P"; otherwise the field starts at 0.
        poePeso(edtTara,
                forms::UpperCase(forms::Trim(v_tara_recepcao)) == "P" ? CalculaTaraProduto(codigo) : 0, 3);
        codigoPesagemAntigo = numero;
      }
      lblDescricaoGrupo->setText(QString::fromStdString(p.FieldByName("grupo").AsString()));
      lblDescricaoFamilia->setText(QString::fromStdString(p.FieldByName("familia").AsString()));
      vUtilizaGancheira = p.FieldByName("utiliza_gancheira").AsInteger() == 1;
      vQuantidadePecaGancheira = static_cast<int>(p.FieldByName("quantidade_caixa_pallet").AsInteger());
      // One decimal needs the rounding parameter together with either the ticked hook rack or a
      // bone-in product line. With the parameter off, the weight keeps three decimals in both
      // cases.
      const bool umaCasa = vArredondaPesoGancheira == 1 &&
                           (cbGancheira->isChecked() || p.FieldByName("carne_com_osso").AsInteger() == 1);
      edPeso->setProperty("casasDecimais", umaCasa ? 1 : 3);
    } else {
      // 6: the handler goes on; the name, group and family of the product typed before go.
      for (QLabel* l : {L_Produto, lblDescricaoGrupo, lblDescricaoFamilia}) l->clear();
      ExibeMensagem("Produto não encontrado!", 24, false);
    }
    // 7: a blocked material.
    const db::Variant tipoBloqueio = recepcao::ValorConsulta(
        "SELECT h.tipo FROM veska_mat.historico_bloqueio_material h, veska_ven.produto p "
        "WHERE h.codigo_material = p.codigo_material AND p.codigo_produto = :codigo "
        "ORDER BY h.data DESC",
        {{"codigo", codigo}});
    // The newest history row decides, which is why the query sorts by date descending: "B" blocks,
    // while another type or no history at all lets the product through.
    if (!tipoBloqueio.IsNull() && forms::UpperCase(tipoBloqueio.AsString()) == "B") {
      // The focus is read before the dialog opens, because the dialog takes it. It tells whether
      // the operator came from the box number or from the product, and the cursor goes back there.
      const bool caixa = ActiveControl() == edtNumeroCaixa;
      forms::MessageDlg("Não é possível realizar esta operação com um material bloqueado !", forms::mtError,
                        {forms::mbOK});
      for (QLineEdit* e : {edtNumeroCaixa, edProduto, edtTara, edPeso, edPecas}) e->clear();
      QLineEdit* foco = caixa ? edtNumeroCaixa : edProduto;
      if (forms::CanFocus(foco)) SetActiveControl(foco);
      // Leaves by exception and not by return, so that a caller such as B_PesagemClick does not go
      // on to weigh the blocked product.
      forms::Abort();
    }
  }
  // 8
  DefineLayoutEtiqueta(sequencial);
  // The lower limit of 1 matters because DecideParte divides the weight by this number: a product
  // with no quantity registered has 0 here.
  SpinGancheira->setValue(UsaEtiquetaGancheira() ? std::max(1, vQuantidadePecaGancheira) : 1);
  HabilitaCamposPesagem();
}

void TF_Recepcao_Produto_Detalhe::edProdutoKeyDown(int& key) {
  if (key == Qt::Key_F3) B_ProdutoClick();
}

// Lets the operator pick a product and then runs the same lookup as a typed code. In a traced
// reception the list has the same filter that edProdutoExit applies, so a product offered here is
// not refused there as unmapped.
void TF_Recepcao_Produto_Detalhe::B_ProdutoClick() {
  if (forms::CanFocus(edProduto)) SetActiveControl(edProduto);
  std::string sql =
      "SELECT p.descricao_faturamento \"Produto\", p.codigo_produto \"Código\" FROM veska_ven.produto p";
  if (recepcao::RegrasTipo(Tipo()).rastreado)
    sql +=
        " WHERE EXISTS (SELECT 1 FROM veska_pcp.recepcao_item_rastreado r WHERE r.sequencial_produto = "
        "p.sequencial_produto AND r.id_recepcao_produto = " +
        forms::FormatFloat("0", Campo("ID_RECEPCAO_PRODUTO").AsFloat()) + ")";
  const db::Variant v = F_PesquisaGlobal5->Open(sql, 2, 1, 1, pgWordSearch, "");
  // A null means nothing was chosen; the product typed before stays as it is.
  if (v.IsNull()) return;
  edProduto->setText(QString::fromStdString(v.AsString()));
  edProdutoExit();
}

// ---------------------------------------------------------------------------------------------
// Box number field.

void TF_Recepcao_Produto_Detalhe::edtNumeroCaixaExit() {
  // A filled box number is logged when the parameter asks for it, then looked up. An empty one
  // clears the product's labels and enables product, weight and pieces again, so that the box can
  // be entered by hand.
  const std::string caixa = recepcao::TextoDoEdit(edtNumeroCaixa);
  if (!caixa.empty()) {
    if (ParametroLista("ATIVA_CONTROLE_LOG_ETIQUETA") == 1)
      GravaLogLeituraEtiqueta(Campo("ID_RECEPCAO_PRODUTO").AsString(), caixa, nomeTerminal, RECEPCAO);
    // When the box was located, its weight field is locked and a weight is already there, nothing
    // is left for the operator to type, so the weighing is confirmed at once as if the button had
    // been clicked.
    if (LocalizaCaixaConsistencia(FormaEntradaIndice(), caixa) && !edPeso->isEnabled() && PesoNaTela() != 0)
      B_PesagemClick(nullptr);
  } else {
    for (QLabel* l : {L_Produto, lblDescricaoGrupo, lblDescricaoFamilia}) l->clear();
    for (QWidget* w : {static_cast<QWidget*>(edProduto), static_cast<QWidget*>(edPeso),
                       static_cast<QWidget*>(edPecas), static_cast<QWidget*>(B_Produto)})
      w->setEnabled(true);
  }
  VerificaObrigaNumeroCaixa();
}

void TF_Recepcao_Produto_Detalhe::edtNumeroCaixaKeyDown(int& key) {
  if (key == Qt::Key_F3) btnNumeroCaixaClick();
}

// Searches the boxes that have no reception item yet, narrowed to the document of the current
// reception. The document must be filled in first for a packing list ('R') or an export order
// ('P'); without it the list does not open and the focus goes to the missing field.
void TF_Recepcao_Produto_Detalhe::btnNumeroCaixaClick() {
  if (forms::CanFocus(edtNumeroCaixa)) SetActiveControl(edtNumeroCaixa);
  std::string sql =
      "SELECT c.numero_caixa \"Caixa\", p.codigo_produto \"Produto\", p.descricao \"Descrição\", c.peso "
      "\"Peso\" "
      "FROM veska_ven.consistencia_item_recepcao c, veska_ven.produto p "
      "WHERE p.sequencial_produto = c.sequencial_produto AND c.id_item_recepcao_produto IS NULL";
  // Document numbers go into the text as numbers, the series as a quoted literal.
  auto numeroCampo = [this](const char* campo, double& n) {
    // Gives false for a null field and for a number that reads as 0, leaving n at 0 for the null.
    // The caller decides whether that stops the search.
    const db::TField& f = Campo(campo);
    n = f.IsNull() ? 0 : recepcao::NumeroDigitado(f.AsString());
    return !f.IsNull() && n != 0;
  };
  double n = 0;
  // An empty document type gives the terminating zero character here, which falls to the default
  // branch: the list then opens without a document filter.
  switch (forms::UpperCase(Campo("TIPO_DOCUMENTO").AsString()).c_str()[0]) {
    case 'R':
      if (!numeroCampo("NUMERO_ROMANEIO", n)) {
        ExibeMensagem("Informe o Romaneio antes!", 22, false);
        if (forms::CanFocus(dbRomaneio)) SetActiveControl(dbRomaneio);
        return;
      }
      sql += " AND c.sequencial_romaneio = " + forms::FormatFloat("0", n);
      break;
    case 'P':
      if (!numeroCampo("SEQUENCIAL_PEDIDO_EXPORTACAO", n)) {
        ExibeMensagem("Informe o Pedido Exportação antes!", 22, false);
        if (forms::CanFocus(dbPedExportacao)) SetActiveControl(dbPedExportacao);
        return;
      }
      sql += " AND c.sequencial_pedido = " + forms::FormatFloat("0", n);
      break;
    case 'N': {
      // The result is not tested here: a missing invoice number does not stop the search but
      // filters by 0.
      numeroCampo("Número Nota Entrada", n);
      std::string serie = Campo("Série").AsString();
      std::string aspas;
      // Each single quote is doubled so that the series stays one SQL literal: A'1 goes into the
      // text as 'A''1'.
      for (char c : serie) aspas += c == '\'' ? std::string("''") : std::string(1, c);
      sql += " AND c.numero_nota_saida = " + forms::FormatFloat("0", n) + " AND c.serie = '" + aspas + "'";
      break;
    }
    default:
      break;
  }
  const db::Variant v = F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch, "");
  if (v.IsNull()) return;
  edtNumeroCaixa->setText(QString::fromStdString(v.AsString()));
  edtNumeroCaixaExit();
}

// ---------------------------------------------------------------------------------------------
// The confirm.

void TF_Recepcao_Produto_Detalhe::B_PesagemClick(QObject* sender) {
  // Confirms a weighing, for a click or for a packet of the scale. The order is: product by weight
  // range if the category asks for it, warehouse check, scale protocol, transfer note check, and
  // then either the label quantity dialog or ExecutaPesagemProduto.
  const bool doSeparador = sender == &ComDataPacketBalanca;
  // With this protocol one weighing takes two calls: the click only sends the request, and the
  // scale's packet calls again with ComDataPacketBalanca as sender and does the weighing.
  const bool pedidoPeso = parametroPeriferico.protocoloBalancaPrix == 1;
  // Always at the end: automatic weighing in mode "Balança" waits for an empty scale again (a
  // weighing that recorded nothing took the load too); the screen says so while the load stays.
  struct Fim {
    TF_Recepcao_Produto_Detalhe& w;
    // A destructor, so that it runs on each return below and also when a check leaves by
    // exception; a plain call at the end would miss those exits.
    ~Fim() {
      if (w.cbPesoAutomatico->isChecked() && w.FormaEntrada() == 'B') {
        w.B_Pesagem->setEnabled(false);
        w.SetLedProduto(false);
        if (w.EstadoBalanca.NovaPesagem) w.EstadoBalanca.Consumida();
      }
      w.MostraRetireCaixa();
    }
  } fim{*this};
  // 1: the product of a weight-range category comes from the weight.
  const db::TField& categoria = Campo("CODIGO_CATEGORIA");
  // A null category counts as 0, meaning no category, and skips the whole weight-range step.
  const double codigoCategoria = categoria.IsNull() ? 0 : categoria.AsFloat();
  if (codigoCategoria != 0 && CategoriaPorFaixaPeso(codigoCategoria)) {
    // Read before edProdutoExit runs, because that handler can overwrite or clear the weight
    // field.
    const double digitado = PesoNaTela();
    // The ranges are stored by upper limit only, so the smallest limit not below the weight wins.
    // With limits 10, 20 and 30, a weight of 12.5 takes the row of 20, a weight of exactly 20
    // takes it too, and 35 finds none and ends with the message.
    const db::Variant produto = recepcao::ValorConsulta(
        "SELECT p.codigo_produto FROM veska_ven.categoria_recepcao_faixa_peso f, "
        "veska_ven.categoria_recepcao_produto c, veska_ven.produto p "
        "WHERE c.id_categoria_recepcao_produto = f.id_categoria_recepcao_produto "
        "AND p.sequencial_produto = f.sequencial_produto AND c.codigo_categoria = :codigo_categoria "
        "AND f.peso_ate >= :peso_balanca ORDER BY f.peso_ate",
        {{"codigo_categoria", codigoCategoria}, {"peso_balanca", digitado}});
    if (produto.IsNull()) {
      ExibeMensagem("Atenção! Faixa de Peso não localizada na Categoria de Recepção de Produtos " +
                        forms::FormatFloat("0", codigoCategoria) + "para o peso " +
                        recepcao::TextoDoEdit(edPeso),
                    22, false);
      return;
    }
    edProduto->setText(QString::fromStdString(produto.AsString()));
    edProdutoExit();
    // Calculated again on purpose: edProdutoExit leaves the tare alone when the product is the
    // same as before, and puts 0 there unless the reception takes the tare from the product.
    const double tara = CalculaTaraProduto(produto.AsString());
    edtTara->setText(QString::fromStdString(forms::FormatFloat("0.000", tara)));
    // A typed weight is the operator's; only a scale reading replaces it.
    if (FormaEntrada() == 'M')
      SetPesoDigitado(digitado);
    else
      SetPesoDigitado(PesoFaixaPeso(tara));
  }
  // 2
  VerificaAlmoxarifadoNota();
  // 3: with the weight-request protocol a click only asks the scale for a weight.
  if (pedidoPeso && !doSeparador) {
    SolicitaPesagem();
    return;
  }
  // The scale's answer weighs only a box put on after the scale showed itself empty: the same box
  // asked for again is no new weighing.
  if (pedidoPeso && !EstadoBalanca.Liberada()) {
    SetLedProduto(false);
    if (ProdutoInformado()) AguardaPesagem();
    return;
  }
  // 4
  ValidaNumeroNotaTransferencia();
  contadorPesagens = 0;
  // 5
  const std::string forma = forms::UpperCase(Campo("Forma Entrada").AsString());
  // For standard weight with labels the quantity dialog takes over and this method ends after it;
  // ExecutaPesagemProduto is not called from here.
  if (forma == "P" && cbImprimeEtq->isChecked()) {
    auto dialogo = std::make_unique<TF_Recepcao_Produto_Quantidade_Etiqueta>(this);
    F_Recepcao_Produto_Quantidade_Etiqueta = dialogo.get();
    // Declared after the dialog and therefore destroyed before it, so the global pointer is
    // already null when the dialog is freed.
    struct Solta {
      ~Solta() { F_Recepcao_Produto_Quantidade_Etiqueta = nullptr; }
    } solta;
    dialogo->ShowModal();
    return;
  }
  ExecutaPesagemProduto();
  // The scale is given time to settle before the next request; the window stays responsive.
  if (pedidoPeso && ProdutoInformado()) AguardaPesagem();
}

// ---------------------------------------------------------------------------------------------
// The weighing.

bool TF_Recepcao_Produto_Detalhe::ConfirmaCaixaTransferencia() {
  // Stores the transfer box that was held back until its weight was known. The flag keeps a second
  // confirm from storing the same box twice. The method returns false on each path, even after a
  // successful store, so its result does not tell whether the box was recorded.
  if (vconfirmou_peso_transferencia) return false;
  const double peso = PesoNaTela();
  if (peso <= 0) {
    // Never stored without a weight: the box stays held until a weight is confirmed.
    ExibeMensagem(
        "Peso inválido para a caixa em transferência!\rColoque a caixa na balança e confirme o peso.", 19,
        false);
    return false;
  }
  // Only the weight comes from the screen. The other values are the ones held in the members
  // ending in T, so the product and box fields may have changed since without affecting the
  // record.
  GravaItemRecepcao(v_qtdEtiquetasT, v_tmh_NumeroCaixaT, v_numero_caixaT, peso, v_sequencial_produtoT,
                    v_quantidadeT, v_tara_totalT, v_tara_embalagemT, v_tara_caixaT, v_data_producaoT,
                    v_DestinoRecepcaoT, v_Id_IdiomaT, v_ImprimirEtiquetaT, v_PalletizarAutomaticoT);
  // Set before the outcome is looked at: a box that could not be recorded is no longer held
  // either, and has to be read again.
  vconfirmou_peso_transferencia = true;
  if (retornoFuncaoLDE)
    EstadoBalanca.Gravada();
  else
    EstadoBalanca.Consumida();
  SetLedProduto(false);
  FocaCodigoBarras();
  for (QLineEdit* e : {edtNumeroCaixa, edProduto, edtTara, edPecas}) e->clear();
  SetPesoDigitado(0);
  B_Pesagem->setEnabled(false);
  // A box of a pallet: its next box is held (a box that was not recorded stops the pallet; its
  // code read again goes on with the boxes left).
  if (retornoFuncaoLDE)
    SeguePallet();
  else
    palletEmPesagem_.clear();
  return false;
}

void TF_Recepcao_Produto_Detalhe::SeguePallet() {
  if (palletEmPesagem_.empty()) return;
  // From the event loop, once the weighing that recorded the box has ended.
  QTimer::singleShot(0, this, [janela = QPointer<TF_Recepcao_Produto_Detalhe>(this)] {
    // Checked when the timer fires, not when it is set: by then the window may have been destroyed
    // or hidden, or the pallet given up.
    if (!janela || janela->palletEmPesagem_.empty() || !janela->isVisible()) return;
    // The member is emptied before the code is read again, so a reading that fails does not leave
    // the pallet waiting to be repeated.
    const std::string codigo = std::exchange(janela->palletEmPesagem_, std::string());
    // An exception must not escape from a timer callback into the Qt event loop, so it is handled
    // here.
    forms::RunGuarded([&] { janela->Le(codigo, OrigemLeitura::Pallet); });
  });
}

// True lets the weighing go on. A hidden, empty or unreadable expiry date passes. A missing or
// unreadable slaughter date is replaced by the server's current day. The same day is accepted; an
// expiry one day before the slaughter is refused.
bool TF_Recepcao_Produto_Detalhe::ValidadeDepoisDoAbate() {
  if (!cxDataValidade->isVisibleTo(this) || recepcao::TextoDoEdit(cxDataValidade).empty()) return true;
  forms::TDateTime abate = 0, validade = 0;
  if (recepcao::TextoDoEdit(cxDataAbate).empty() ||
      !forms::TryStrToDate(recepcao::TextoDoEdit(cxDataAbate), abate))
    abate = forms::DateOf(DataHoraServidor());
  if (!forms::TryStrToDate(recepcao::TextoDoEdit(cxDataValidade), validade) || validade >= abate) return true;
  forms::MessageDlg("Operação Não Permitida! A Data Validade deve ser maior ou igual a Data Abate.",
                    forms::mtError, {forms::mbOK});
  if (forms::CanFocus(cxDataValidade)) SetActiveControl(cxDataValidade);
  return false;
}

// Reads the field itself, so typed weights and scale weights follow the same path and a program
// that sets the weight has to put it on the screen.
double TF_Recepcao_Produto_Detalhe::PesoNaTela() const {
  return recepcao::NumeroDigitado(edPeso->text().toStdString());
}

// Asks for sequence, side and slaughter date, finds that piece in the traceability map and refuses
// it if this reception already has it. On success RastrSequencia, RastrBanda, RastrID and
// data_abate identify the piece for the record. A cancelled prompt returns the focus to the
// product.
bool TF_Recepcao_Produto_Detalhe::PecaRastreadaDaPesagem(const std::string& produtoDigitado) {
  if (F_Recepcao_Produto_Sequencia->ShowModal() != forms::mrOk) {
    if (forms::CanFocus(edProduto)) SetActiveControl(edProduto);
    return false;
  }
  const int sequencia = F_Recepcao_Produto_Sequencia->Sequencia();
  const int banda = F_Recepcao_Produto_Sequencia->Banda();
  const forms::TDateTime dataPrompt = F_Recepcao_Produto_Sequencia->DataAbate();
  const double recepcao = Campo("ID_RECEPCAO_PRODUTO").AsFloat();
  const db::Variant sequencialTipado = recepcao::ValorConsulta(
      "SELECT sequencial_produto FROM veska_ven.produto WHERE codigo_produto = :c", {{"c", produtoDigitado}});
  // Binds the same five values to both queries and opens them, so each SQL text has to contain all
  // five parameter names.
  const auto parametros = [&](db::TQuery& q) {
    q.ParamByName("recepcao").SetAsFloat(recepcao);
    q.ParamByName("sequencia").SetAsInteger(sequencia);
    q.ParamByName("banda").SetAsInteger(banda);
    q.ParamByName("produto").SetValue(sequencialTipado);
    q.ParamByName("data_abate").SetAsDateTime(dataPrompt);
    q.Open();
  };
  db::TQuery r;
  r.DatabaseName = "Data_Base";
  r.SQL.SetText(
      "SELECT id_recepcao_item_rastreado, data_abate FROM veska_pcp.recepcao_item_rastreado "
      "WHERE id_recepcao_produto = :recepcao AND sequencia_abate = :sequencia AND banda = :banda "
      "AND sequencial_produto = :produto AND TRUNC(data_abate) = TRUNC(:data_abate)");
  parametros(r);
  const std::string textoData = forms::DateToStr(dataPrompt);
  // After a refusal the weighing is activated again with the focus on the weight, so the operator
  // can go on without typing the product anew.
  auto paraPeso = [this] {
    if (forms::CanFocus(edPeso)) SetActiveControl(edPeso);
    AtivaPesagem();
  };
  if (r.IsEmpty()) {
    ExibeMensagem("Sequencia " + std::to_string(sequencia) + " - " + std::to_string(banda) + " - " +
                      textoData + " da peça não foi encontrada no mapa de rastreabilidade!",
                  14, false);
    paraPeso();
    return false;
  }
  RastrSequencia = sequencia;
  RastrBanda = banda;
  RastrID = r.FieldByName("id_recepcao_item_rastreado").AsFloat();
  data_abate = r.FieldByName("data_abate").AsFloat();
  db::TQuery ja;
  ja.DatabaseName = "Data_Base";
  ja.SQL.SetText(
      "SELECT COUNT(*) quantos, MAX(r.data_abate) data_abate FROM veska_ven.item_recepcao_produto i, "
      "veska_pcp.recepcao_item_rastreado r WHERE r.id_recepcao_item_rastreado = i.id_recepcao_item_rastreado "
      "AND i.id_recepcao_produto = :recepcao AND i.sequencia_rastreabilidade = :sequencia AND i.banda = "
      ":banda "
      "AND i.sequencial_produto = :produto AND TRUNC(r.data_abate) = TRUNC(:data_abate) "
      "GROUP BY r.data_abate");
  parametros(ja);
  // Because of the GROUP BY, a piece not yet received gives no row at all instead of a count of 0.
  // The empty result is thus the normal case and lets the weighing go on.
  if (ja.IsEmpty() || ja.FieldByName("quantos").AsInteger() <= 0) return true;
  paraPeso();
  const db::TField& dataAchada = r.FieldByName("data_abate");
  if (!dataAchada.IsNull() && forms::DateOf(dataAchada.AsFloat()) != forms::DateOf(dataPrompt))
    ExibeMensagem("A peça com a sequencia " + std::to_string(sequencia) + "-" + std::to_string(banda) +
                      " não encontrada na data de abate " + forms::DateToStr(dataPrompt) + "!",
                  14, false);
  else
    ExibeMensagem("A peça sequencia " + std::to_string(sequencia) + "-" + std::to_string(banda) + "-" +
                      textoData + " já foi recepcionada! !",
                  14, false);
  return false;
}

// Checks one part of the product and fills d with all that its dispatch needs: box code, weights
// and flags. It writes no reception record. False refuses the whole box, and a missing EAN or box
// number aborts it. It also changes members such as peso_item, which the next part overwrites;
// DespachaPartes sets them again from d.
bool TF_Recepcao_Produto_Detalhe::DecideParte(const recepcao::TParteProduto& parte,
                                              const std::string& produtoDigitado, char M,
                                              recepcao::TCodigosPesagem& codigos,
                                              recepcao::TParteDecidida& d) {
  const recepcao::TipoRecepcao& T = recepcao::RegrasTipo(Tipo());
  const std::string& c = parte.codigo;
  d.produto = c;
  // 4.1
  if (ProdutoInativoAlmoxarifado()) return false;
  // 4.2: the load is taken; until a row is written it is a refused weighing's.
  if (M != 'P') {
    // Form 'P' takes its weight from the product's registration and not from a load, so there is
    // no scale state to use up.
    EstadoBalanca.Consumida();
    SetLedProduto(false);
    B_Pesagem->setEnabled(false);
    vProdutoTerceiro = false;
  }
  // 4.3
  const double pesoTela = PesoNaTela();
  // The weight is read from the screen again for each part, so it must stay there until the last
  // part has been decided. DespachaPartes clears it only after that.
  if (pesoTela <= 0) return false;
  // 4.4: traced pieces.
  if (T.rastreado && !PecaRastreadaDaPesagem(produtoDigitado)) return false;
  // 4.5
  if (cbGancheira->isChecked()) peso_item = pesoTela;
  // 4.6
  d.produtoTerceiro =
      recepcao::ValorConsulta(
          "SELECT COUNT(*) FROM veska_ven.produto p, veska_ven.linha l "
          "WHERE l.codigo_linha = p.codigo_linha AND l.produto_terceiro = 1 AND p.codigo_produto = :c",
          {{"c", c}})
          .AsInteger() > 0;
  vProdutoTerceiro = d.produtoTerceiro;
  // 4.7: the product's EAN for the list's company.
  const int empresa = lista_.Empresa();
  // The EAN depends on product and company together; one registered for another company does not
  // count.
  const db::Variant eanLido = recepcao::ValorConsulta(
      "SELECT e.codigo_ean FROM veska_ven.produto_ean e, veska_ven.produto p "
      "WHERE e.sequencial_produto = p.sequencial_produto AND p.codigo_produto = :c AND e.codigo_empresa = "
      ":empresa",
      {{"c", c}, {"empresa", empresa}});
  if (eanLido.IsNull()) {
    ExibeMensagem("Código EAN do produto " + c + " não cadastrado para a empresa " + std::to_string(empresa) +
                      "!" + "\r" + "Acesse o cadastro de Produtos e cadastre para continuar!",
                  19, false);
    forms::Abort();
  }
  const std::string eanTexto = forms::Trim(eanLido.AsString());
  // Shorter codes are filled with zeros on the left to 13 characters: "12345678" becomes
  // "0000012345678". The size test comes first because 13 minus a larger unsigned size would wrap
  // to a huge length.
  const std::string ean =
      eanTexto.size() >= 13 ? eanTexto : std::string(13 - eanTexto.size(), '0') + eanTexto;
  // 4.8: the box number.
  std::string b = recepcao::TextoDoEdit(edtNumeroCaixa);
  // A typed box number is shared by all parts of the product. Without one, each part draws a
  // number of its own from the sequence.
  if (!b.empty()) {
    d.informouCaixa = true;
  } else {
    const double sequencia = BuscaProximaSequenceCaixa();
    if (sequencia == 0) {
      forms::Application::MessageBox("Problemas ao gerar um número de caixa novo.\r\nProcesso abortado!",
                                     kAdvertencia, forms::MB_OK | forms::MB_ICONERROR);
      forms::Abort();
    }
    // The sequence is written with at least eight digits, followed by the factory code: 1234 gives
    // "00001234" and then CodigoFabrica.
    b = forms::FormatFloat("00000000", sequencia) + CodigoFabrica;
  }
  informouCaixa = d.informouCaixa;
  // 4.9: the weight of the part.
  double w = 0;
  // A product that is not composed and has type 'C' takes the full weight, with 0 as its composed
  // product. Other parts get their percentage and keep their own sequential: at 30 percent, a
  // screen weight of 50 gives 15.
  if (!parte.composto && parte.tipo == 'C') {
    peso_item = pesoTela;
    w = pesoTela;
    d.sequencialComposto = 0;
  } else {
    peso_item = pesoTela * parte.percentual / 100;
    w = peso_item;
    d.sequencialComposto = parte.sequencialProduto;
  }
  vSequencial_produto_composto = d.sequencialComposto;
  // Kept before the division by pieces: pesoItem is the weight of the whole part, while w goes on
  // to become the weight of one piece.
  d.pesoItem = peso_item;
  // 4.10: the piece weight.
  if (cbGancheira->isChecked()) {
    // With 120 on the rack and 4 pieces, 30 goes into PesoPorPeca, while pesoItem stays 120. The
    // limit of 1 prevents a division by zero.
    w = recepcao::PesoPorPeca(peso_item / std::max(1, SpinGancheira->value()), vArredondaPesoGancheira == 1);
  } else if (recepcao::ValorConsulta("SELECT COUNT(*) FROM veska_ven.produto p, veska_ven.linha l "
                                     "WHERE l.codigo_linha = p.codigo_linha AND l.carne_com_osso = 1 "
                                     "AND p.codigo_produto = :c",
                                     {{"c", c}})
                 .AsInteger() > 0) {
    // A bone-in product without the rack is not divided; its weight only passes through the same
    // piece rule.
    w = recepcao::PesoPorPeca(w, vArredondaPesoGancheira == 1);
  }
  // 4.11-4.12: the own box code, and its weight as a value.
  if (const recepcao::TRecusaCaixa r = codigos.Compoe(c, d.sequencialComposto, b, ean, w, d.codigo)) {
    ExibeMensagem(r.texto, r.tamanho, false);
    return false;
  }
  // Taken from the same w that composed the code, so the value handed over beside the code belongs
  // to the same weighing.
  d.valor.peso = recepcao::TCodigosPesagem::PesoDoCodigo(w);
  return true;
}

// Sends the decided parts to the dispatcher in order and returns true only if each one was
// accepted. The list must not be empty, because with no part the result stays false and the work
// is rolled back; ExecutaPesagemProduto sees to that.
bool TF_Recepcao_Produto_Detalhe::DespachaPartes(const std::vector<recepcao::TParteDecidida>& decididas,
                                                 char M) {
  // Every part in one unit of work; a part the dispatcher refuses undoes the whole box.
  // The read of a box saves a header being edited, and that save commits the session: the
  // header is saved here, before the box's unit, and is back in editing after it.
  const bool editando = Editando();
  if (editando) Grava();
  // Puts the header back into editing on each way out, if it was being edited before. Errors are
  // swallowed because this destructor may run while another exception is on its way, and a second
  // one would end the program.
  struct VoltaEdicao {
    TF_Recepcao_Produto_Detalhe& w;
    bool editando;
    ~VoltaEdicao() {
      try {
        if (editando && w.Lista().MainTable.Active() && !w.Editando()) w.Lista().MainTable.Edit();
      } catch (...) {
      }
    }
  } voltaEdicao{*this, editando};
  db::Session& sessao = db::TDatabase::Find("Data_Base")->GetSession();
  bool resultado = false;
  {
    // This block ends before the screen is prepared for the next weighing, so the transaction is
    // already decided when the code after it runs.
    db::UnitOfWork trabalho(sessao);
    // Inside a transaction of the host the parts go in a savepoint of their own, so that a
    // refused part undoes the parts before it (and drops their labels) there too.
    std::optional<db::Savepoint> pontoSalvo(std::in_place, sessao);
    for (size_t k = 0; k < decididas.size(); ++k) {
      const recepcao::TParteDecidida& d = decididas[k];
      // The screen weight can go before the last dispatch because each part carries its own in d.
      // With form 'P' it stays, as it is the product's standard weight and not a load.
      if (k + 1 == decididas.size() && M != 'P') SetPesoDigitado(0);
      // The checks of all parts ran first and left these members with the values of the last one,
      // so each part's own values are put back before its dispatch.
      peso_item = d.pesoItem;
      vSequencial_produto_composto = d.sequencialComposto;
      vProdutoTerceiro = d.produtoTerceiro;
      informouCaixa = d.informouCaixa;
      vProdutoPesado = d.produto;
      // Points into the list of decided parts, which must not change while the dispatcher runs.
      valorPesado_ = &d.valor;
      // The part's product and weight belong to its dispatch only.
      struct SemProduto {
        // Clears both members after each part, also when the dispatcher throws, so that a later
        // reading does not pick up this product or a pointer to a weight that no longer exists.
        TF_Recepcao_Produto_Detalhe& w;
        ~SemProduto() {
          w.vProdutoPesado.clear();
          w.valorPesado_ = nullptr;
        }
      } semProduto{*this};
      // DespachoCodigo, when set, takes the place of TrataCodigoBarras; its result decides in the
      // same way whether the box is kept.
      resultado = DespachoCodigo ? DespachoCodigo(d.codigo, true) : TrataCodigoBarras(d.codigo, true);
      informouCaixa = false;
      if (!resultado) break;
    }
    // The savepoint is released before the commit because it lies inside that unit of work. The
    // scale is marked as recorded only after the commit, so a commit that throws does not count as
    // a stored weighing.
    if (resultado) {
      pontoSalvo->Release();
      trabalho.Commit();
      if (M != 'P') EstadoBalanca.Gravada();
    } else {
      // The order matters: the savepoint is dropped first, undoing the parts while its transaction
      // still exists, and only then is the unit of work rolled back.
      pontoSalvo.reset();
      trabalho.Rollback();
      DevolveTagDesfeita();
    }
  }
  // A product locked by a weight-range category is the next weight's: the weighing goes on.
  const db::TField& categoria = Campo("CODIGO_CATEGORIA");
  // Reached after success and after refusal alike. A product field that is still enabled keeps its
  // product for the next weight; a locked one came with its box, so the fields are emptied and the
  // cursor goes to the box number.
  if (edProduto->isEnabled() || (!categoria.IsNull() && CategoriaPorFaixaPeso(categoria.AsFloat()))) {
    AtivaPesagem();
  } else {
    for (QLineEdit* e : {edtNumeroCaixa, edProduto, edPecas}) e->clear();
    for (QLabel* l : {L_Produto, lblDescricaoGrupo, lblDescricaoFamilia}) l->clear();
    if (forms::CanFocus(edtNumeroCaixa)) SetActiveControl(edtNumeroCaixa);
  }
  return resultado;
}

// Runs one weighing from the checks to the dispatch. True means that all parts were received;
// false covers a refusal, a weighing already running and the transfer confirmation, whatever its
// outcome.
bool TF_Recepcao_Produto_Detalhe::ExecutaPesagemProduto() {
  // A click or a frame handled while a weighing waits for a dialog does not start another one.
  if (executandoPesagem) return false;
  executandoPesagem = true;
  // Frees the flag on each exit, including an Abort in DecideParte; otherwise one aborted weighing
  // would block all the following ones.
  struct Libera {
    bool& b;
    ~Libera() { b = false; }
  } libera{executandoPesagem};

  const recepcao::TipoRecepcao& T = recepcao::RegrasTipo(Tipo());
  const std::string forma = forms::UpperCase(Campo("Forma Entrada").AsString());
  // An empty entry form gives 0, which is treated like the forms other than 'P' in the steps
  // below.
  const char M = forma.empty() ? 0 : forma[0];
  // 1: the transfer box held until its weight is confirmed.
  if (T.confirmaPesoPorParametro && FormaEntradaIndice() == 0 &&
      ParametroLista("CONFIRMAR_PESO_TRANSFERENCIA") == 1)
    return ConfirmaCaixaTransferencia();
  // 2: validity against slaughter date.
  if (!ValidadeDepoisDoAbate()) return false;
  // 3: the parts of the product.
  const std::string produtoDigitado = recepcao::TextoDoEdit(edProduto);
  const std::vector<recepcao::TParteProduto> partes =
      recepcao::PartesDoProduto(produtoDigitado, T.composicaoPorProduto);
  // Without parts there is nothing to weigh, and the weighing ends before the scale state is
  // touched.
  if (partes.empty()) return false;
  // 4: every part is checked and its code composed before the first is dispatched, so that a
  // refusal leaves nothing of the box received.
  recepcao::TCodigosPesagem codigos(CodigoFabrica, Campo("Data Recepção").AsFloat());
  // The decided parts are collected here and nothing is dispatched until the loop is through: if
  // the second of two parts is refused, the first has not been sent yet.
  std::vector<recepcao::TParteDecidida> decididas;
  for (const recepcao::TParteProduto& parte : partes) {
    recepcao::TParteDecidida d;
    if (!DecideParte(parte, produtoDigitado, M, codigos, d)) return false;
    decididas.push_back(std::move(d));
  }
  // 13-14
  return DespachaPartes(decididas, M);
}
