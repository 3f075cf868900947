#include "reception/U_Recepcao_Produto_Detalhe_Item.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <memory>

#include "base/C_PesquisaGlobal5.h"
#include "base/U_VESKA.h"
#include "db/TDatabase.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Codigos.h"

TF_Recepcao_Produto_Detalhe_Item* F_Recepcao_Produto_Detalhe_Item = nullptr;
TF_Recepcao_Produto_Detalhe_Item_Altera* F_Recepcao_Produto_Detalhe_Item_Altera = nullptr;

namespace {

const char* const kLinha = "\r\n";

using recepcao::ValorConsulta;

QToolButton* BotaoBarra(QToolBar* barra, QWidget* dono, const char* nome, const char* texto,
                        const char* dica) {
  auto* b = new QToolButton(dono);
  b->setObjectName(QString::fromUtf8(nome));
  b->setText(QString::fromUtf8(texto));
  b->setToolTip(QString::fromUtf8(dica));
  b->setFocusPolicy(Qt::NoFocus);
  barra->addWidget(b);
  return b;
}

}  // namespace

TCF_Recepcao_Produto_Detalhe_Item::TCF_Recepcao_Produto_Detalhe_Item(QWidget* owner)
    : TF_Single_Form5(owner) {
  setObjectName(QStringLiteral("CF_Recepcao_Produto_Detalhe_Item"));
  SetCaption("Produtos Recepcionados");
  resize(900, 480);
  B_Exclui = BotaoBarra(ToolBar1, this, "B_Exclui", "&Exclui", "Exclui os registros selecionados");
  auto* topo = new QHBoxLayout();
  Label1 = new QLabel(QStringLiteral("Produto :"), this);
  DBText1 = new dbc::TDBText(this);
  DBText1->setObjectName(QStringLiteral("DBText1"));
  topo->addWidget(Label1);
  topo->addWidget(DBText1, 1);
  ClientLayout->addLayout(topo);
  DBGrid1 = new dbc::TDBGrid(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->ReadOnly = true;
  DBGrid1->MultiSelect = true;
  ClientLayout->addWidget(DBGrid1, 1);
  Excluir1 = new QAction(QStringLiteral("Excluir"), this);
  Excluir1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
}

DecisaoPallet DecidePallet(const TPalletCaixa& pallet) {
  if (pallet.idPallet == 0 || pallet.situacao == "I") return DecisaoPallet::Remove;
  if (pallet.situacao == "C" && pallet.existePalletPosterior == 0) return DecisaoPallet::PerguntaReabrir;
  return DecisaoPallet::Recusa;
}

TF_Recepcao_Produto_Detalhe_Item::TF_Recepcao_Produto_Detalhe_Item(QWidget* owner, TF_Recepcao_Produto* lista)
    : TCF_Recepcao_Produto_Detalhe_Item(owner),
      Q_Item_Recepcao("Q_Item_Recepcao"),
      Upd_Item_Recepcao("Upd_Item_Recepcao"),
      DataSource1(this, "DataSource1"),
      Q_Exclui_Item("Q_Exclui_Item"),
      Q_Funcionario("Q_Funcionario"),
      lista_(lista) {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Detalhe_Item"));
  B_Altera = BotaoBarra(ToolBar1, this, "B_Altera", "&Altera", "Altera o registro corrente");
  b_seleciona =
      BotaoBarra(ToolBar1, this, "b_seleciona", "Seleciona &Todos ", "Seleciona todos os registros do grid");

  Q_Item_Recepcao.DatabaseName = "Data_Base";
  // The product's totals name the parameters, not the row: each is computed once per opening
  // instead of once per box.
  Q_Item_Recepcao.SQL.Assign(std::vector<std::string>{
      "SELECT /*PRG #316*/ ROWNUM SEQUENCIA, x.*,",
      "       DECODE(x.quantidade_pc_total, 0, 0, x.peso_total / x.quantidade_pc_total) PESO_MEDIO_PECA,",
      "       DECODE(x.quantidade_caixa_total, 0, 0, x.peso_total / x.quantidade_caixa_total) "
      "PESO_MEDIO_CAIXA",
      "  FROM (SELECT i.ROWID ID, i.peso PESO, i.quantidade QUANTIDADE_PC, 1 QUANTIDADE_CAIXA, "
      "i.numero_caixa NUMERO_CAIXA,",
      "               i.sequencial_produto SEQUENCIAL_PRODUTO, i.id_recepcao_produto ID_RECEPCAO_PRODUTO,",
      "               i.id_item_recepcao_produto ID_ITEM_RECEPCAO_PRODUTO, i.codigo_almoxarifado "
      "CODIGO_ALMOXARIFADO,",
      "               r.sequencial_pedido_exportacao SEQUENCIAL_PEDIDO_EXPORTACAO,",
      "               (SELECT NVL(SUM(t.peso), 0) FROM veska_ven.item_recepcao_produto t",
      "                 WHERE t.id_recepcao_produto = :ID_RECEPCAO_PRODUTO",
      "                   AND t.sequencial_produto = :SEQUENCIAL_PRODUTO) PESO_TOTAL,",
      "               (SELECT NVL(SUM(t.quantidade), 0) FROM veska_ven.item_recepcao_produto t",
      "                 WHERE t.id_recepcao_produto = :ID_RECEPCAO_PRODUTO",
      "                   AND t.sequencial_produto = :SEQUENCIAL_PRODUTO) QUANTIDADE_PC_TOTAL,",
      "               (SELECT COUNT(*) FROM veska_ven.item_recepcao_produto t",
      "                 WHERE t.id_recepcao_produto = :ID_RECEPCAO_PRODUTO",
      "                   AND t.sequencial_produto = :SEQUENCIAL_PRODUTO) QUANTIDADE_CAIXA_TOTAL,",
      "               i.data_validade DATA_VALIDADE, i.numero_lote NUMERO_LOTE, i.data_producao "
      "DATA_PRODUCAO,",
      "               d.id_destino_recepcao_produto ID_DESTINO_RECEPCAO_PRODUTO, d.codigo_destino "
      "CODIGO_DESTINO,",
      "               d.descricao DESCRICAO_DESTINO, NVL(i.id_gancheira, 0) ID_GANCHEIRA, i.sif SIF,",
      "               i.etiqueta_fornecedor ETIQUETA_FORNECEDOR, i.id_pallet ID_PALLET,",
      "               DECODE(pl.situacao, 'I', 0, 1) ORDEM,",
      "               SUBSTR(p.codigo_produto || ' - ' || p.descricao, 1, 250) CODIGO_DESCRICAO_PRODUTO",
      "          FROM veska_ven.item_recepcao_produto i, veska_ven.destino_recepcao_produto d,",
      "               veska_ven.recepcao_produto r, veska_ven.produto p, veska_pcp.pallet pl",
      "         WHERE d.id_destino_recepcao_produto(+) = i.id_destino_recepcao_produto",
      "           AND r.id_recepcao_produto = i.id_recepcao_produto",
      "           AND p.sequencial_produto = i.sequencial_produto",
      "           AND pl.id_pallet(+) = i.id_pallet",
      "           AND i.id_recepcao_produto = :ID_RECEPCAO_PRODUTO",
      "           AND i.sequencial_produto = :SEQUENCIAL_PRODUTO) x",
      " ORDER BY x.ordem, x.id_item_recepcao_produto DESC"});
  Q_Item_Recepcao.SetCachedUpdates(true);
  Upd_Item_Recepcao.ModifySQL.Assign(std::vector<std::string>{
      "UPDATE veska_ven.item_recepcao_produto SET id_destino_recepcao_produto = :ID_DESTINO_RECEPCAO_PRODUTO",
      " WHERE id_item_recepcao_produto = :OLD_ID_ITEM_RECEPCAO_PRODUTO"});
  Upd_Item_Recepcao.DeleteSQL.Assign(
      std::vector<std::string>{"DELETE FROM veska_ven.item_recepcao_produto WHERE ROWID = :OLD_ID"});
  Q_Item_Recepcao.SetUpdateObject(&Upd_Item_Recepcao);
  Q_Item_Recepcao.AfterOpen = [this](db::TDataSet&) { Q_Item_RecepcaoAfterOpen(); };
  Q_Item_Recepcao.BeforePost = [this](db::TDataSet&) { Q_Item_RecepcaoBeforePost(); };
  DataSource1.AutoEdit = false;
  DataSource1.SetDataSet(&Q_Item_Recepcao);
  DBText1->SetDataSource(&DataSource1);
  DBText1->SetDataField("CODIGO_DESCRICAO_PRODUTO");
  DBGrid1->SetDataSource(&DataSource1);
  const std::pair<const char*, const char*> colunas[] = {
      {"SEQUENCIA", "Seq."},
      {"NUMERO_CAIXA", "Número Caixa"},
      {"PESO", "Peso"},
      {"QUANTIDADE_CAIXA", "Qtd Cx"},
      {"QUANTIDADE_PC", "Qtd Pcs"},
      {"CODIGO_ALMOXARIFADO", "Almoxarifado"},
      {"DATA_PRODUCAO", "Data Produção"},
      {"DATA_VALIDADE", "Data Validade"},
      {"NUMERO_LOTE", "Número Lote"},
      {"DESCRICAO_DESTINO", "Destino"},
      {"SIF", "S.I.F"},
      {"ETIQUETA_FORNECEDOR", "Etiqueta Fornecedor"},
      {"ID_PALLET", "Pallet"},
  };
  for (const auto& [campo, titulo] : colunas) DBGrid1->AddColumn(campo, titulo);

  auto* totais = new QGridLayout();
  auto total = [&](int linha, int coluna, const char* legenda) {
    totais->addWidget(new QLabel(QString::fromUtf8(legenda), this), linha, coluna * 2);
    auto* l = new QLabel(this);
    totais->addWidget(l, linha, coluna * 2 + 1);
    return l;
  };
  lblQuantidadePcTotal = total(0, 0, "Quantidade Pc Total :");
  lblPesoTotal = total(0, 1, "Peso Total :");
  lblPesoMedioPeca = total(0, 2, "Peso Médio Pc :");
  lblQuantidadeCaixaTotal = total(1, 0, "Quantidade Caixa Total :");
  lblPesoMedioCaixa = total(1, 1, "Peso Médio Caixa :");
  ClientLayout->addLayout(totais);

  Q_Exclui_Item.DatabaseName = "Data_Base";
  Q_Exclui_Item.SQL.Assign(std::vector<std::string>{
      "BEGIN",
      "  IF :ID_PALLET_REABRIR <> 0 THEN",
      "    UPDATE veska_pcp.pallet SET situacao = 'I' WHERE id_pallet = :ID_PALLET_REABRIR;",
      "  END IF;",
      "  FOR r IN (SELECT ipl.id_item_pedido_lote, ipl.sequencial_item_pedido",
      "              FROM veska_ven.item_recepcao_produto i, veska_ven.recepcao_produto rp,",
      "                   veska_pcp.lote_entrada le, veska_ven.item_pedido_lote ipl",
      "             WHERE i.id_item_recepcao_produto = :ID_ITEM_RECEPCAO_PRODUTO",
      "               AND rp.id_recepcao_produto = i.id_recepcao_produto",
      "               AND le.id_item_recepcao_produto = i.id_item_recepcao_produto",
      "               AND ipl.id_item_pedido_lote = le.id_item_pedido_lote",
      "               AND rp.tipo_recepcao = " + recepcao::CodigoSQL(recepcao::kTipoTriangular) + ") LOOP",
      "    DELETE FROM veska_ven.item_pedido_lote WHERE id_item_pedido_lote = r.id_item_pedido_lote;",
      "    VESKA_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO(r.sequencial_item_pedido);",
      "  END LOOP;",
      "  UPDATE veska_pcp.tag_rfid SET id_lote_entrada = NULL",
      "   WHERE id_tag_rfid = (SELECT MIN(t.id_tag_rfid) FROM veska_pcp.tag_rfid t, veska_pcp.lote_entrada "
      "le",
      "                         WHERE t.id_lote_entrada = le.id_lote_entrada",
      "                           AND le.id_item_recepcao_produto = :ID_ITEM_RECEPCAO_PRODUTO);",
      "  DELETE FROM veska_ven.item_recepcao_produto WHERE id_item_recepcao_produto = "
      ":ID_ITEM_RECEPCAO_PRODUTO;",
      "END;"});
  recepcao::PreparaConsultaFuncionario(Q_Funcionario);

  forms::Connect(B_Exclui, &QToolButton::clicked, this, [this] { B_ExcluiClick(); });
  forms::Connect(B_Altera, &QToolButton::clicked, this, [this] { B_AlteraClick(); });
  forms::Connect(b_seleciona, &QToolButton::clicked, this, [this] { b_selecionaClick(); });
  forms::Connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
                 [this](const QModelIndex&) { DBGrid1DblClick(); });
  OnShow = [this] { FormShow(); };
}

TF_Recepcao_Produto_Detalhe_Item::~TF_Recepcao_Produto_Detalhe_Item() {
  if (F_Recepcao_Produto_Detalhe_Item == this) F_Recepcao_Produto_Detalhe_Item = nullptr;
}

void TF_Recepcao_Produto_Detalhe_Item::MostraItens(TF_Recepcao_Produto* lista, const db::Variant& idRecepcao,
                                                   const db::Variant& sequencialProduto, bool encerrada) {
  auto dialogo = std::make_unique<TF_Recepcao_Produto_Detalhe_Item>(nullptr, lista);
  F_Recepcao_Produto_Detalhe_Item = dialogo.get();
  dialogo->Abre(idRecepcao, sequencialProduto);
  dialogo->B_Exclui->setEnabled(!encerrada);
  dialogo->B_Altera->setEnabled(!encerrada);
  dialogo->ShowModal();
}

void TF_Recepcao_Produto_Detalhe_Item::Abre(const db::Variant& idRecepcao,
                                            const db::Variant& sequencialProduto) {
  Q_Item_Recepcao.Close();
  Q_Item_Recepcao.ParamByName("ID_RECEPCAO_PRODUTO").SetValue(idRecepcao);
  Q_Item_Recepcao.ParamByName("SEQUENCIAL_PRODUTO").SetValue(sequencialProduto);
  Q_Item_Recepcao.Open();
}

void TF_Recepcao_Produto_Detalhe_Item::FormShow() {
  TF_Single_Form5::FormShow();
  Q_Funcionario.Close();
  Q_Funcionario.Open();
  db::TQuery& rec = lista_->MainTable;
  const bool aberta = rec.FieldByName("Data Encerramento").IsNull();
  const bool estorna =
      !Q_Funcionario.IsEmpty() && Q_Funcionario.FieldByName("permite_estornar_recepcao").AsInteger() != 0;
  B_Exclui->setEnabled(aberta && estorna);
  Excluir1->setEnabled(aberta && estorna);
  auto parametro = [&](const char* nome) {
    return lista_->Q_Parametros.Active() && lista_->Q_Parametros.FieldByName(nome).AsInteger() == 1;
  };
  const bool compra =
      recepcao::RegrasTipo(forms::UpperCase(rec.FieldByName("Tipo Recepção").AsString())).sifPorParametro;
  const std::pair<const char*, bool> visiveis[] = {
      {"DATA_VALIDADE", parametro("UTILIZA_DATA_VALIDADE_RECEPCAO")},
      {"NUMERO_LOTE", parametro("UTILIZA_NUMERO_LOTE_RECEPCAO")},
      {"SIF", parametro("SOLICITA_SIF_COMPRA_PRODUTOS") && compra},
      {"ETIQUETA_FORNECEDOR", parametro("UTILIZA_LEITURA_ETQ_FORNECEDOR")},
  };
  for (size_t c = 0; c < DBGrid1->Columns().size(); ++c)
    for (const auto& [campo, visivel] : visiveis)
      if (DBGrid1->Columns()[c].FieldName == campo) DBGrid1->setColumnHidden(static_cast<int>(c), !visivel);
  AtualizaTotais();
}

void TF_Recepcao_Produto_Detalhe_Item::Q_Item_RecepcaoAfterOpen() {
  for (const char* f : {"PESO", "PESO_TOTAL", "PESO_MEDIO_PECA", "PESO_MEDIO_CAIXA"})
    Q_Item_Recepcao.FieldByName(f).DisplayFormat = "0.000";
  for (const char* f : {"QUANTIDADE_PC", "QUANTIDADE_CAIXA", "QUANTIDADE_PC_TOTAL", "QUANTIDADE_CAIXA_TOTAL"})
    Q_Item_Recepcao.FieldByName(f).DisplayFormat = "0";
  AtualizaTotais();
}

void TF_Recepcao_Produto_Detalhe_Item::AtualizaTotais() {
  auto texto = [this](const char* f) {
    if (!Q_Item_Recepcao.Active() || Q_Item_Recepcao.IsEmpty()) return QString();
    return QString::fromStdString(Q_Item_Recepcao.FieldByName(f).DisplayText());
  };
  lblQuantidadePcTotal->setText(texto("QUANTIDADE_PC_TOTAL"));
  lblPesoTotal->setText(texto("PESO_TOTAL"));
  lblPesoMedioPeca->setText(texto("PESO_MEDIO_PECA"));
  lblQuantidadeCaixaTotal->setText(texto("QUANTIDADE_CAIXA_TOTAL"));
  lblPesoMedioCaixa->setText(texto("PESO_MEDIO_CAIXA"));
}

void TF_Recepcao_Produto_Detalhe_Item::Q_Item_RecepcaoBeforePost() {
  // The box's change is saved inside the unit that writes it: a reception closed meanwhile, or
  // whose notification another station sent, keeps its boxes as they are.
  if (const std::string motivo =
          recepcao::MotivoSemAlteracao(Q_Item_Recepcao.FieldByName("ID_RECEPCAO_PRODUTO").Value(),
                                       "Atenção! Recepção já encerrada. Não é possível alterar itens!");
      !motivo.empty()) {
    forms::MessageDlg(motivo, forms::mtWarning, {forms::mbOK});
    forms::Abort();
  }
  const db::Variant destino = ValorConsulta(
      "SELECT id_destino_recepcao_produto FROM veska_ven.v_destino_recepcao_produto_mat "
      "WHERE codigo_destino = :codigo",
      {{"codigo", Q_Item_Recepcao.FieldByName("CODIGO_DESTINO").Value()}});
  // A code that names no destination would leave the box without one: refused, the row stays in
  // editing.
  if (destino.IsNull()) {
    forms::MessageDlg("\"Destino recepção\" não encontrado!", forms::mtWarning, {forms::mbOK});
    forms::Abort();
  }
  Q_Item_Recepcao.FieldByName("ID_DESTINO_RECEPCAO_PRODUTO").SetValue(destino);
}

TPalletCaixa TF_Recepcao_Produto_Detalhe_Item::PalletDoItem(const db::Variant& idItem) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT p.situacao SITUACAO, p.id_pallet ID_PALLET,",
      "       NVL((SELECT MAX(o.id_pallet) FROM veska_pcp.pallet o",
      "             WHERE o.id_pallet <> p.id_pallet AND o.sequencial_produto = p.sequencial_produto",
      "               AND o.origem = 'R' AND o.situacao = 'I'",
      "               AND NVL(o.id_lote_devolucao, 0) = NVL(p.id_lote_devolucao, 0)",
      "               AND NVL(o.id_recepcao_produto, 0) = NVL(p.id_recepcao_produto, 0)), 0) "
      "EXISTE_PALLET_POSTERIOR",
      "  FROM veska_ven.item_recepcao_produto i, veska_pcp.pallet p",
      " WHERE p.id_pallet = i.id_pallet AND i.id_item_recepcao_produto = :id"});
  q.ParamByName("id").SetValue(idItem);
  q.Open();
  TPalletCaixa r;
  if (q.IsEmpty()) return r;
  r.idPallet = q.FieldByName("ID_PALLET").AsFloat();
  r.situacao = q.FieldByName("SITUACAO").AsString();
  r.existePalletPosterior = q.FieldByName("EXISTE_PALLET_POSTERIOR").AsFloat();
  return r;
}

bool TF_Recepcao_Produto_Detalhe_Item::RemoveLinhaAtual() {
  const db::Variant gancheira = Q_Item_Recepcao.FieldByName("ID_GANCHEIRA").Value();
  if (!gancheira.IsNull() && gancheira.AsFloat() != 0) {
    ExibirMensagemExpedicao("Esta Etiqueta pertence a Gancheira " + gancheira.AsString() + kLinha +
                                " É Necessário Fazer o Estorno da Etiqueta Gancheira.",
                            20);
    forms::Abort();
  }
  const db::Variant idItem = Q_Item_Recepcao.FieldByName("ID_ITEM_RECEPCAO_PRODUTO").Value();
  // The list may be stale: a reception closed meanwhile (another station) keeps its boxes.
  if (const std::string motivo =
          recepcao::MotivoSemAlteracao(Q_Item_Recepcao.FieldByName("ID_RECEPCAO_PRODUTO").Value(),
                                       "Atenção! Recepção já encerrada. Não é possível excluir itens!");
      !motivo.empty()) {
    forms::MessageDlg(motivo, forms::mtError, {forms::mbOK});
    return false;
  }
  const TPalletCaixa pallet = PalletDoItem(idItem);
  double reabrir = 0;
  switch (DecidePallet(pallet)) {
    case DecisaoPallet::Remove:
      break;
    case DecisaoPallet::PerguntaReabrir:
      if (forms::MessageDlg("Atenção! Esta operação irá reabrir o Pallet (" +
                                forms::FloatToStr(pallet.idPallet) + "). Deseja reabrir ?",
                            forms::mtConfirmation, {forms::mbYes, forms::mbNo}) != forms::mrYes)
        return false;
      reabrir = pallet.idPallet;
      break;
    case DecisaoPallet::Recusa:
      forms::MessageDlg("Atenção! Não é possível estornar esta etiqueta pois já existe o Pallet (" +
                            forms::FloatToStr(pallet.existePalletPosterior) +
                            ") iniciado. Encerre ou Estorne o mesmo para prosseguir!",
                        forms::mtError, {forms::mbOK});
      return false;
  }
  // The pallet reopens in the same unit of work as the removal: a failed removal leaves it closed.
  db::TDatabase* base = db::TDatabase::Find("Data_Base");
  const bool propria = base && !base->InTransaction();
  const char* const encerrada = "Atenção! Recepção já encerrada. Não é possível excluir itens!";
  try {
    if (propria) base->StartTransaction();
    // Read again inside the unit: a close, or a notification another station sent meanwhile.
    if (const std::string motivo = recepcao::MotivoSemAlteracao(
            Q_Item_Recepcao.FieldByName("ID_RECEPCAO_PRODUTO").Value(), encerrada);
        !motivo.empty()) {
      if (propria) base->Rollback();
      forms::MessageDlg(motivo, forms::mtError, {forms::mbOK});
      return false;
    }
    Q_Exclui_Item.ParamByName("ID_PALLET_REABRIR").SetAsFloat(reabrir);
    Q_Exclui_Item.ParamByName("ID_ITEM_RECEPCAO_PRODUTO").SetValue(idItem);
    Q_Exclui_Item.ExecSQL();
    if (propria) base->Commit();
  } catch (const std::exception& e) {
    if (propria && base->InTransaction()) base->Rollback();
    throw forms::Exception(e.what());
  }
  return true;
}

void TF_Recepcao_Produto_Detalhe_Item::B_ExcluiClick() {
  if (!Q_Item_Recepcao.Active() || Q_Item_Recepcao.IsEmpty()) return;
  const std::string tipo = forms::UpperCase(lista_->MainTable.FieldByName("Tipo Recepção").AsString());
  if (recepcao::RegrasTipo(tipo).entradaPeloPedido) {
    ExibirMensagemExpedicao(std::string("Não é possível excluir itens avulsos de Exportação!") + kLinha +
                                "Se precisar exclua a recepção e lance novamente.",
                            20);
    forms::Abort();
  }
  auto reabre = [this] {
    Q_Item_Recepcao.Close();
    Q_Item_Recepcao.Open();
  };
  if (DBGrid1->SelectedCount() < 2) {
    if (forms::MessageDlg("Deseja excluir o registro?", forms::mtConfirmation, {forms::mbYes, forms::mbNo}) !=
        forms::mrYes)
      return;
    RemoveLinhaAtual();
    reabre();
    return;
  }
  if (forms::MessageDlg("Deseja excluir todos os registros selecionados?", forms::mtConfirmation,
                        {forms::mbYes, forms::mbNo}) != forms::mrYes)
    return;
  struct Fim {
    TF_Recepcao_Produto_Detalhe_Item* w;
    std::function<void()> reabre;
    ~Fim() {
      w->Q_Item_Recepcao.EnableControls();
      try {
        reabre();
      } catch (...) {
      }
    }
  } fim{this, reabre};
  Q_Item_Recepcao.DisableControls();
  for (Q_Item_Recepcao.First(); !Q_Item_Recepcao.Eof(); Q_Item_Recepcao.Next()) {
    if (!DBGrid1->IsSelected(Q_Item_Recepcao.GetBookmark())) continue;
    if (!RemoveLinhaAtual()) break;
  }
}

void TF_Recepcao_Produto_Detalhe_Item::B_AlteraClick() {
  auto editor = std::make_unique<TF_Recepcao_Produto_Detalhe_Item_Altera>(this, &DataSource1, nullptr);
  F_Recepcao_Produto_Detalhe_Item_Altera = editor.get();
  struct Fim {
    ~Fim() { F_Recepcao_Produto_Detalhe_Item_Altera = nullptr; }
  } fim;
  editor->AlteraRegistro(Q_Item_Recepcao);
}

void TF_Recepcao_Produto_Detalhe_Item::DBGrid1DblClick() {
  if (B_Altera->isEnabled()) B_AlteraClick();
}

void TF_Recepcao_Produto_Detalhe_Item::b_selecionaClick() {
  SelecionaTodos(*DBGrid1);
}

// Every row in one pass over the fetched rows; the current row stays where it is.
void TF_Recepcao_Produto_Detalhe_Item::SelecionaTodos(dbc::TDBGrid& grid) {
  db::TDataSet* ds = grid.DataSet();
  if (!ds || !ds->Active() || ds->IsEmpty()) return;
  grid.SelectAllRows();
}

TF_Recepcao_Produto_Detalhe_Item_Altera::TF_Recepcao_Produto_Detalhe_Item_Altera(QWidget* owner,
                                                                                 dbc::TDataSource* itens,
                                                                                 dbc::TDataSource* produto)
    : TF_DetailGrid5(owner), itens_(itens) {
  setObjectName(QStringLiteral("F_Recepcao_Produto_Detalhe_Item_Altera"));
  SetCaption("Detalhe Produtos Recepcionados");
  B_Novo->setVisible(false);
  auto* grade = new QGridLayout();
  int linha = 0;
  auto texto = [&](const char* legenda, dbc::TDataSource* fonte, const char* campo) {
    grade->addWidget(new QLabel(QString::fromUtf8(legenda), this), linha, 0);
    auto* t = new dbc::TDBText(this);
    if (fonte) {
      t->SetDataSource(fonte);
      t->SetDataField(campo);
    }
    grade->addWidget(t, linha++, 1, 1, 2);
    return t;
  };
  DBTextProduto = texto("Produto", produto ? produto : itens, "CODIGO_DESCRICAO_PRODUTO");
  DBTextNumeroCaixa = texto("Número Caixa", itens, "NUMERO_CAIXA");
  DBTextPeso = texto("Peso", itens, "PESO");
  DBTextQuantidade = texto("Quantidade", itens, "QUANTIDADE_PC");
  DBTextDataProducao = texto("Data Producao", itens, "DATA_PRODUCAO");
  grade->addWidget(new QLabel(QStringLiteral("Destino"), this), linha, 0);
  DBEdit5 = new dbc::TDBEdit(this);
  DBEdit5->setObjectName(QStringLiteral("DBEdit5"));
  DBEdit5->SetDataSource(itens);
  DBEdit5->SetDataField("CODIGO_DESTINO");
  b_Destino = new QToolButton(this);
  b_Destino->setObjectName(QStringLiteral("b_Destino"));
  b_Destino->setText(QStringLiteral("..."));
  b_Destino->setFocusPolicy(Qt::NoFocus);
  grade->addWidget(DBEdit5, linha, 1);
  grade->addWidget(b_Destino, linha++, 2);
  DBTextDestino = texto("", itens, "DESCRICAO_DESTINO");
  ClientLayout->addLayout(grade);
  FirstTabField = DBEdit5;
  forms::Connect(b_Destino, &QToolButton::clicked, this, [this] { b_DestinoClick(); });
  forms::Events(DBEdit5).OnExit = [this] { DBEdit5Exit(); };
  forms::Events(DBEdit5).OnKeyDown = [this](int& k, Qt::KeyboardModifiers s) { DBEdit5KeyDown(k, s); };
}

void TF_Recepcao_Produto_Detalhe_Item_Altera::DBEdit5KeyDown(int& Key, Qt::KeyboardModifiers) {
  if (Key == Qt::Key_F3) b_DestinoClick();
}

void TF_Recepcao_Produto_Detalhe_Item_Altera::b_DestinoClick() {
  SetActiveControl(DBEdit5);
  const db::Variant codigo = F_PesquisaGlobal5->Open(
      "SELECT descricao \"Descrição\", codigo_destino \"Código\" FROM "
      "veska_ven.v_destino_recepcao_produto_mat "
      "WHERE ativo = 1",
      2, 1, 1, pgWordSearch, "");
  if (codigo.IsNull()) return;
  db::TDataSet& ds = *itens_->DataSet();
  if (ds.State() != db::TDataSetState::dsEdit && ds.State() != db::TDataSetState::dsInsert) ds.Edit();
  ds.FieldByName("CODIGO_DESTINO").SetValue(codigo);
  ds.FieldByName("DESCRICAO_DESTINO")
      .SetValue(BuscaCampo("VESKA_VEN.Destino_Recepcao_Produto", "Descricao", "codigo_destino", "", codigo));
  DBEdit5Exit();
}

void TF_Recepcao_Produto_Detalhe_Item_Altera::DBEdit5Exit() {
  db::TDataSet& ds = *itens_->DataSet();
  if (ds.State() != db::TDataSetState::dsEdit && ds.State() != db::TDataSetState::dsInsert) return;
  const db::Variant d = BuscaCampo("VESKA_VEN.V_DESTINO_RECEPCAO_PRODUTO_MAT", "Descricao", "codigo_destino",
                                   "ATIVO = 1", ds.FieldByName("CODIGO_DESTINO").Value());
  ds.FieldByName("DESCRICAO_DESTINO").SetValue(d.IsNull() ? db::Variant(std::string()) : d);
}
