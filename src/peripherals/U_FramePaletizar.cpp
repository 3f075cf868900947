/*
 * Builds the pallet panel, keeps its list and buttons in step with the database, and opens, closes
 * and labels pallets. The host prepares the frame first: that opens the company parameters and
 * pallet layout that the later operations read without reopening. The list query and the
 * open-pallet search share the same pair of origin flags and ids. Closing a pallet and asking for
 * its label run in one unit of work, and the label batch starts only after the commit. Refusals
 * show an error box and then leave by forms::Abort, so a caller sees an exception, not a return
 * value.
 */
#include "peripherals/U_FramePaletizar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "base/U_VESKA.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_EnderecamentoPallet.h"
#include "peripherals/U_GeraEtiquetaProducao.h"

namespace {

void ErroOk(const std::string& texto) {
  forms::MessageDlg(texto, forms::mtError, {forms::mbOK});
}

// The reception and return restrictions of the pallet queries.
void LigaOrigem(db::TQuery& q, double recepcao, double devolucao, double id_recepcao, double id_devolucao) {
  // A flag equal to 1 turns on the test of its id in the SQL; with another number ":recepcao <> 1"
  // is true and the id is ignored. For example 1, 0, 50, 0 keeps only the pallets of reception 50
  // and places no restriction on the return lot.
  q.ParamByName("recepcao").SetAsFloat(recepcao);
  q.ParamByName("devolucao").SetAsFloat(devolucao);
  q.ParamByName("id_recepcao_produto").SetAsFloat(id_recepcao);
  q.ParamByName("id_lote_devolucao").SetAsFloat(id_devolucao);
}

}  // namespace

// Builds the controls, gives the queries their SQL and wires the events, but opens no query. The
// three buttons stay disabled until PrepararFrame or AtualizaGridPallet has read the pallets.
TF_FramePaletizar::TF_FramePaletizar(QWidget* owner) : QFrame(owner), DS_Pallet(this, "DS_Pallet") {
  setObjectName(QStringLiteral("F_FramePaletizar"));
  resize(248, 289);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  GroupBox1 = new QGroupBox(QStringLiteral("Paletização"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  layout->addWidget(GroupBox1);
  auto* box = new QVBoxLayout(GroupBox1);
  grbPallet = new dbc::TDBGrid(GroupBox1);
  grbPallet->setObjectName(QStringLiteral("grbPallet"));
  grbPallet->SetDataSource(&DS_Pallet);
  grbPallet->ReadOnly = true;
  grbPallet->AddColumn("ID_PALLET", "Pallet", 57);
  grbPallet->AddColumn("CAPACIDADE", "Cap.", 53);
  grbPallet->AddColumn("ETIQUETAS_PALLET", "Qntd", 58);
  grbPallet->AddColumn("RESTANTE", "Restante", 74);
  grbPallet->AddColumn("CAMARA", "Câmara", 115);
  grbPallet->AddColumn("ENDERECO", "Endereço", 126);
  box->addWidget(grbPallet, 1);
  pnlBottom = new QFrame(GroupBox1);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setFixedHeight(33);
  auto* botoes = new QHBoxLayout(pnlBottom);
  botoes->setContentsMargins(0, 0, 0, 0);
  btnEncerrarPallet = new QPushButton(QStringLiteral("F3 - Encerrar"), pnlBottom);
  btnEncerrarPallet->setObjectName(QStringLiteral("btnEncerrarPallet"));
  btnEnderecarPallet = new QPushButton(QStringLiteral("F7 - Endereçar"), pnlBottom);
  btnEnderecarPallet->setObjectName(QStringLiteral("btnEnderecarPallet"));
  btnEtiquetaPallet = new QPushButton(QStringLiteral("F8 - Etiqueta"), pnlBottom);
  btnEtiquetaPallet->setObjectName(QStringLiteral("btnEtiquetaPallet"));
  botoes->addWidget(btnEncerrarPallet);
  botoes->addWidget(btnEnderecarPallet);
  botoes->addWidget(btnEtiquetaPallet);
  box->addWidget(pnlBottom);
  forms::Connect(btnEncerrarPallet, &QPushButton::clicked, this, [this] { btnEncerrarPalletClick(); });
  forms::Connect(btnEnderecarPallet, &QPushButton::clicked, this, [this] { btnEnderecarPalletClick(); });
  forms::Connect(btnEtiquetaPallet, &QPushButton::clicked, this, [this] { btnEtiquetaPalletClick(); });

  for (db::TQuery* q : {&Q_Pallet, &Q_BuscaPallet, &Q_Parametros, &Q_LayoutPallet, &Q_Arquivos})
    q->DatabaseName = "data_base";
  // RESTANTE is the product's capacity minus the boxes now pointing at the pallet: 40 minus 12
  // gives 28. The outer joins keep pallets without an address in the list, with CAMARA and
  // ENDERECO null. ORDEM is 0 for situacao 'I' and 1 for the others, which brings open pallets to
  // the top.
  Q_Pallet.SQL.Assign({
      "SELECT p.id_pallet,",
      "       pr.quantidade_caixa_pallet capacidade,",
      "       (SELECT COUNT(*) FROM veska_pcp.lote_entrada le WHERE le.id_pallet = p.id_pallet) "
      "etiquetas_pallet,",
      "       pr.quantidade_caixa_pallet -",
      "       (SELECT COUNT(*) FROM veska_pcp.lote_entrada le WHERE le.id_pallet = p.id_pallet) restante,",
      "       c.descricao camara,",
      "       e.descricao endereco,",
      "       DECODE(p.situacao, 'I', 0, 1) ordem,",
      "       p.situacao",
      "  FROM veska_pcp.pallet p, veska_ven.produto pr, veska_mat.endereco_almoxarifado e, veska_mat.camara "
      "c",
      " WHERE pr.sequencial_produto = p.sequencial_produto",
      "   AND e.id_endereco_almoxarifado(+) = p.id_endereco_almoxarifado",
      "   AND c.id_camara(+) = e.id_camara",
      "   AND p.origem = 'R'",
      "   AND p.sequencial_produto = :sequencial_produto",
      "   AND (:recepcao <> 1 OR p.id_recepcao_produto = :id_recepcao_produto)",
      "   AND (:devolucao <> 1 OR p.id_lote_devolucao = :id_lote_devolucao)",
      " ORDER BY ordem, p.id_pallet DESC",
  });
  // MAX without GROUP BY yields a row even when no pallet matches, and NVL turns its null into 0,
  // so 0 means that no open pallet exists. With 310 and 325 both open, the answer is 325.
  Q_BuscaPallet.SQL.Assign({
      "SELECT NVL(MAX(p.id_pallet), 0) id_pallet",
      "  FROM veska_pcp.pallet p",
      " WHERE p.origem = 'R'",
      "   AND p.sequencial_produto = :sequencial_produto",
      "   AND (:recepcao <> 1 OR p.id_recepcao_produto = :id_recepcao_produto)",
      "   AND (:devolucao <> 1 OR p.id_lote_devolucao = :id_lote_devolucao)",
      "   AND p.situacao = 'I'",
  });
  Q_Parametros.SQL.Assign({"SELECT desmontar_pallet_ler_etq_exp, codigo_empresa",
                           "  FROM veska_pcp.parametros WHERE codigo_empresa = :codigo_empresa"});
  // The outer join still returns the parameter row when no layout is configured or the configured
  // one does not exist, so the layout id can be read and judged later in LayoutPalletUtilizavel.
  Q_LayoutPallet.SQL.Assign({"SELECT pa.layout_pallet_homogeneo, le.ativo ativo_homogeneo",
                             "  FROM veska_pcp.parametros pa, veska_ven.layout_exp le",
                             " WHERE le.id_layout_exp(+) = pa.layout_pallet_homogeneo",
                             "   AND pa.codigo_empresa = :codigo_empresa"});
  Q_Arquivos.SQL.Assign({"SELECT ID_LAYOUT_EXP, DESCRICAO, PREFIXO, EXTENSAO, TIPO, ID_IDIOMA, ATIVO",
                         "  FROM VESKA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID_LAYOUT"});
  DS_Pallet.SetDataSet(&Q_Pallet);
  // Moving in the grid changes which operations apply, so the buttons are reviewed on each scroll
  // of the list.
  Q_Pallet.AfterScroll = [this](db::TDataSet&) { Q_PalletAfterScroll(); };
  // The pointer CriarEtq returns is dropped on purpose: the batch runs on its own thread and frees
  // itself when it ends.
  IniciaLoteEtiqueta = [](const TEtiqueta& etq) { CriarEtq(etq, false); };
  btnEncerrarPallet->setEnabled(false);
  btnEnderecarPallet->setEnabled(false);
  btnEtiquetaPallet->setEnabled(false);
}

// Q_Pallet is declared after DS_Pallet, so it is destroyed first. Detaching both links here keeps
// the data source from pointing at a destroyed query and the scroll callback from running on a
// half-destroyed frame.
TF_FramePaletizar::~TF_FramePaletizar() {
  Q_Pallet.AfterScroll = nullptr;
  DS_Pallet.SetDataSet(nullptr);
}

// vId has two meanings: the reception id when recepcao is above 0, otherwise the return lot id.
// The id that does not apply is bound as 0. The SQL compares the flags with exactly 1, so callers
// pass 1 or 0.
void TF_FramePaletizar::AbrePallet(double sequencial_produto, double recepcao, double devolucao, double vId) {
  Q_Pallet.Close();
  Q_Pallet.ParamByName("sequencial_produto").SetAsFloat(sequencial_produto);
  if (recepcao > 0)
    LigaOrigem(Q_Pallet, recepcao, devolucao, vId, 0);
  else
    LigaOrigem(Q_Pallet, recepcao, devolucao, 0, vId);
  Q_Pallet.Open();
}

// Q_Parametros stays open afterwards because NovoPallet and the button handlers read it.
void TF_FramePaletizar::PrepararFrame(double codigo_empresa, double sequencial_produto, double recepcao,
                                      double devolucao, double vId, const std::string& vOrigem) {
  origem = vOrigem;
  Q_Parametros.Close();
  Q_Parametros.ParamByName("codigo_empresa").SetAsFloat(codigo_empresa);
  Q_Parametros.Open();
  PreparaLayoutPallet(codigo_empresa);
  AbrePallet(sequencial_produto, recepcao, devolucao, vId);
  // Called directly so that the close and label buttons are right even if opening the list raised
  // no scroll event. It does not touch the address button, which is why the next line sets that
  // one.
  Q_PalletAfterScroll();
  btnEnderecarPallet->setEnabled(!Q_Pallet.IsEmpty());
}

void TF_FramePaletizar::PreparaLayoutPallet(double codigo_empresa) {
  // The result is left open for LayoutPalletUtilizavel, which never opens it itself; until this
  // has run, a pallet label is refused as having no layout.
  Q_LayoutPallet.Close();
  Q_LayoutPallet.ParamByName("codigo_empresa").SetAsFloat(codigo_empresa);
  Q_LayoutPallet.Open();
}

void TF_FramePaletizar::AtualizaGridPallet(double sequencial_produto, double recepcao, double devolucao,
                                           double vId) {
  // Only the pallet list is read again; parameters and layout remain as PrepararFrame left them.
  // Going to the first row selects the newest open pallet when there is one, because of the list's
  // order.
  AbrePallet(sequencial_produto, recepcao, devolucao, vId);
  Q_Pallet.First();
  const bool temLinha = !Q_Pallet.IsEmpty();
  const std::string situacao = temLinha ? Q_Pallet.FieldByName("SITUACAO").AsString() : "";
  btnEncerrarPallet->setEnabled(temLinha && situacao == "I");
  btnEnderecarPallet->setEnabled(temLinha);
  btnEtiquetaPallet->setEnabled(temLinha && situacao != "I");
}

double TF_FramePaletizar::RetornaPallet(double SequencialProduto, double CodigoAlmoxarifado,
                                        double id_recepcao_produto, double id_lote_devolucao) {
  Q_BuscaPallet.Close();
  Q_BuscaPallet.ParamByName("sequencial_produto").SetAsFloat(SequencialProduto);
  // A return lot alone is looked up by its id; anything else by the reception (so that a
  // call without either never picks another reception's pallet).
  if (id_recepcao_produto <= 0 && id_lote_devolucao > 0)
    LigaOrigem(Q_BuscaPallet, 0, 1, 0, id_lote_devolucao);
  else
    LigaOrigem(Q_BuscaPallet, 1, 0, id_recepcao_produto, 0);
  Q_BuscaPallet.Open();
  // Read before Close, since the field belongs to the open result.
  const double achado = Q_BuscaPallet.IsEmpty() ? 0 : Q_BuscaPallet.FieldByName("ID_PALLET").AsFloat();
  Q_BuscaPallet.Close();
  // An open pallet is reused whatever its box count: capacity is not consulted, and only a change
  // of situacao takes it out of this search. Otherwise a new one is created with origin 'R', the
  // origin this search and the grid both look for.
  if (achado > 0) return achado;
  return NovoPallet(SequencialProduto, CodigoAlmoxarifado, id_recepcao_produto, id_lote_devolucao, "R");
}

double TF_FramePaletizar::NovoPallet(double SequencialProduto, double CodigoAlmoxarifado,
                                     double id_recepcao_produto, double id_lote_devolucao,
                                     const std::string& Origem) {
  // The id is drawn before the insert so it can be returned without reading the row back. A
  // sequence value is not given back on rollback, so gaps in the pallet numbers are normal.
  const double id = ProximoSequencial("VESKA_PCP.SQ_PALLET");
  // No commit here: inside the caller's unit of work the pallet is undone with it (the box it is
  // opened for); outside one the insert is written at once.
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign({
      "BEGIN",
      "  INSERT INTO veska_pcp.pallet (id_pallet, sequencial_produto, data_abertura, usuario_abertura, "
      "situacao,",
      "         codigo_almoxarifado, codigo_cliente, id_camara, id_ordem_venda, id_destino_abate,",
      "         desmontar_automatico, tipo, tara_pallet, tara_rack, tara_strech, tara_cantoneira,",
      "         id_recepcao_produto, id_lote_devolucao, origem, nome_terminal)",
      "  VALUES (:id_pallet, :sequencial_produto, SYSDATE, TRIM(USER), 'I',",
      "         :codigo_almoxarifado, NULL, NULL, NULL, NULL,",
      "         :desmontar_automatico, 'N', 0, 0, 0, 0,",
      "         :id_recepcao_produto, :id_lote_devolucao, :origem, :nome_terminal);",
      "END;",
  });
  q.ParamByName("id_pallet").SetAsFloat(id);
  q.ParamByName("sequencial_produto").SetAsFloat(SequencialProduto);
  q.ParamByName("codigo_almoxarifado").SetAsFloat(CodigoAlmoxarifado);
  // A host may ask for a pallet before the frame is prepared, or for a company without a parameter
  // row; both cases store 0.
  const int desmontar =
      Q_Parametros.Active() && !Q_Parametros.IsEmpty()
          ? static_cast<int>(Q_Parametros.FieldByName("DESMONTAR_PALLET_LER_ETQ_EXP").AsInteger())
          : 0;
  q.ParamByName("desmontar_automatico").SetAsInteger(desmontar);
  // An id of 0 or less means that origin does not apply and is stored as NULL rather than 0, and
  // the same goes for the return lot below.
  if (id_recepcao_produto > 0)
    q.ParamByName("id_recepcao_produto").SetAsFloat(id_recepcao_produto);
  else
    q.ParamByName("id_recepcao_produto").SetValue(db::Variant());
  if (id_lote_devolucao > 0)
    q.ParamByName("id_lote_devolucao").SetAsFloat(id_lote_devolucao);
  else
    q.ParamByName("id_lote_devolucao").SetValue(db::Variant());
  q.ParamByName("origem").SetAsString(Origem);
  q.ParamByName("nome_terminal").SetAsString(NomeTerminal());
  q.ExecSQL();
  return id;
}

double TF_FramePaletizar::LayoutPalletUtilizavel() {
  // Stays null when the layout query is closed, has no row or holds no configured layout.
  const db::Variant layout = Q_LayoutPallet.Active() && !Q_LayoutPallet.IsEmpty()
                                 ? Q_LayoutPallet.FieldByName("LAYOUT_PALLET_HOMOGENEO").Value()
                                 : db::Variant();
  Q_Arquivos.Close();
  // The layout is read afresh on each call, so one deactivated after the frame was prepared is
  // noticed. A null id is looked up as 0.
  Q_Arquivos.ParamByName("ID_LAYOUT").SetAsFloat(layout.IsNull() ? 0 : layout.AsFloat());
  Q_Arquivos.Open();
  // A layout that is not found is refused with the same message as an inactive one. The operator
  // has been told by the time 0 is returned, so callers just abort.
  if (Q_Arquivos.IsEmpty() || Q_Arquivos.FieldByName("ATIVO").AsInteger() == 0) {
    ErroOk("O Layout (" + Q_Arquivos.FieldByName("ID_LAYOUT_EXP").AsString() +
           ") encontra-se inativo! Por favor, verifique! ");
    return 0;
  }
  return layout.AsFloat();
}

void TF_FramePaletizar::EncerrarPallet(double id_pallet, double /*codigo_empresa*/,
                                       const std::string& porta) {
  // Only an open pallet is closed (and labelled) here; a host may ask for any pallet.
  const db::Variant situacao =
      BuscaCampo("VESKA_PCP.PALLET", "SITUACAO", "ID_PALLET", "", db::Variant(forms::FloatToStr(id_pallet)));
  // A null situacao is refused along with the closed states.
  if (situacao.IsNull() || situacao.AsString() != "I") {
    ErroOk("Atenção! O Pallet " + forms::FloatToStr(id_pallet) +
           " não está aberto e não pode ser encerrado!");
    // Abort leaves by exception, unlike answering No below, which returns normally; in both cases
    // the pallet stays open.
    forms::Abort();
  }
  // The boxes of the pallet being closed (not of whatever row the grid shows).
  db::TQuery caixas;
  caixas.DatabaseName = "data_base";
  caixas.SQL.Assign({"SELECT COUNT(*) qtde FROM veska_pcp.lote_entrada WHERE id_pallet = :id_pallet"});
  caixas.ParamByName("id_pallet").SetAsFloat(id_pallet);
  caixas.Open();
  if (caixas.FieldByName("QTDE").AsInteger() <= 0) {
    ErroOk("Atenção! Não é possível encerrar um pallet que ainda não começou a ser produzido!");
    forms::Abort();
  }
  if (forms::MessageDlg(
          "Deseja encerrar o Pallet: " + forms::FloatToStr(id_pallet) + " e emitir a etiqueta do mesmo?",
          forms::mtConfirmation, {forms::mbYes, forms::mbNo}) != forms::mrYes)
    return;
  // A pallet is closed only when its label can be printed.
  if (LayoutPalletUtilizavel() == 0) forms::Abort();
  // The close and its label (recorded as owed where the window records labels) are one unit: a
  // crash leaves either an open pallet or a closed one whose label is still owed.
  db::TDatabase* banco = db::TDatabase::Find("Data_Base");
  // Stays empty without a connected database, and then there is nothing to commit at the end.
  std::optional<db::UnitOfWork> unidade;
  if (banco && banco->Connected()) unidade.emplace(banco->GetSession());
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  // Testing 'I' again in the UPDATE keeps it from changing a pallet whose state moved on while the
  // confirmation box was open.
  q.SQL.Assign(
      {"BEGIN",
       "  UPDATE veska_pcp.pallet SET situacao = 'C' WHERE id_pallet = :id_pallet AND situacao = 'I';",
       "END;"});
  q.ParamByName("id_pallet").SetAsFloat(id_pallet);
  q.ExecSQL();
  // Must come before the commit: it either records the label within this unit or registers the
  // batch to start after it. If it aborts, Commit is never reached. The company argument is
  // unused, hence 0.
  ImprimeEtiquetaPallet(id_pallet, 0, porta);
  if (unidade) unidade->Commit();
}

void TF_FramePaletizar::ImprimeEtiquetaPallet(double id_pallet, double /*codigo_empresa*/,
                                              const std::string& porta) {
  const double layout = LayoutPalletUtilizavel();
  if (layout == 0) forms::Abort();
  TEtiqueta etq;
  // Without this flag the batch would skip the printing step and count no label as missing.
  etq.imprimeTesteira = true;
  etq.qtdEtiquetas = 1;
  etq.portaImpressora = porta;
  etq.idLayoutImpressao = layout;
  etq.idPallet = db::Variant(id_pallet);
  etq.codigoEmpresa = db::Variant(static_cast<int64_t>(EmpresaAtual()));
  // "ISENTO" tells the batch that this label needs no box number, so Execute does not call
  // GerarNumeroCaixa and no value of the box sequence is spent.
  etq.numeroCaixa = "ISENTO";
  // Sends the label to the port, where batches take the label lock in the order they were started.
  etq.usaSpoolImpressora = false;
  // A host that sets this hook takes over completely: neither the after-commit registration nor
  // IniciaLoteEtiqueta below is used.
  if (IniciaEtiquetaPallet) {
    IniciaEtiquetaPallet(etq, id_pallet);
    return;
  }
  if (!IniciaLoteEtiqueta) return;
  // The batch starts once the pallet's rows are committed (at once outside a transaction; never
  // when the caller's unit rolls back).
  auto inicia = [inicia = IniciaLoteEtiqueta, etq] { inicia(etq); };
  // The callable above holds its own copies of the starter and the label, so it can run after this
  // method has returned.
  db::TDatabase* banco = db::TDatabase::Find("Data_Base");
  if (banco && banco->Connected())
    banco->GetSession().AfterCommit(inicia);
  else
    inicia();
}

void TF_FramePaletizar::btnEncerrarPalletClick() {
  // The handlers are public and can be called with no list open, so they check for a current row
  // before reading its fields.
  if (!Q_Pallet.Active() || Q_Pallet.IsEmpty()) return;
  EncerrarPallet(Q_Pallet.FieldByName("ID_PALLET").AsFloat(),
                 Q_Parametros.FieldByName("CODIGO_EMPRESA").AsFloat(), porta_impressora);
}

void TF_FramePaletizar::btnEnderecarPalletClick() {
  // The window is destroyed as soon as the modal loop ends and this method returns.
  auto janela = std::make_unique<TF_EnderecamentoPallet>(window());
  janela->ShowModal();
}

void TF_FramePaletizar::btnEtiquetaPalletClick() {
  if (!Q_Pallet.Active() || Q_Pallet.IsEmpty()) return;
  // Repeats the rule behind the button's enabled state, so a direct call on an open pallet gets
  // the message instead of a label.
  if (Q_Pallet.FieldByName("SITUACAO").AsString() != "I")
    ImprimeEtiquetaPallet(Q_Pallet.FieldByName("ID_PALLET").AsFloat(),
                          Q_Parametros.FieldByName("CODIGO_EMPRESA").AsFloat(), porta_impressora);
  else
    ErroOk("Atenção! Somente é possível realizar a Impressão de Pallets Completos/Encerrados.");
}

void TF_FramePaletizar::Q_PalletAfterScroll() {
  // Fields are read only when there is a row. With one, exactly one of the two buttons is enabled:
  // closing for 'I', the label for any other state. Without one, both are off.
  const bool temLinha = Q_Pallet.Active() && !Q_Pallet.IsEmpty();
  const std::string situacao = temLinha ? Q_Pallet.FieldByName("SITUACAO").AsString() : "";
  btnEncerrarPallet->setEnabled(temLinha && situacao == "I");
  btnEtiquetaPallet->setEnabled(temLinha && situacao != "I");
}

bool TF_FramePaletizar::KeyDown(int& key) {
  QPushButton* botao = nullptr;
  if (key == Qt::Key_F3) botao = btnEncerrarPallet;
  if (key == Qt::Key_F7) botao = btnEnderecarPallet;
  if (key == Qt::Key_F8) botao = btnEtiquetaPallet;
  if (!botao) return false;
  // The key is consumed even when its button is disabled, so the host does not handle it again: F8
  // on an open pallet sets key to 0, clicks nothing and returns true.
  key = 0;
  if (botao->isEnabled()) botao->click();
  return true;
}
