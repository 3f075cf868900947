// The detail window's header fields: the lookups their buttons and F3 open, and the checks run
// when the operator leaves them.
#include "reception/U_Recepcao_Produto_Detalhe.h"

#include "base/C_PesquisaGlobal5.h"
#include "base/U_MensagemPadrao.h"
#include "base/U_VESKA.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "forms/core/FalseWarnings.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Detalhe_Item.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

const char* const kAdvertencia = ".:: Advertência ::.";
// The scratch key of the purchase-order lookup: the host keeps its print selection under key 0.
constexpr int kChaveFornecedorOrdemCompra = 34;

using recepcao::CampoVazio;
using recepcao::ValorConsulta;

// Counts a stored 0 as no code at all. The emptiness test comes first, so the number is read only
// from a field that holds something.
bool ZeroOuVazio(const db::TField& f) {
  return CampoVazio(f) || f.AsFloat() == 0;
}

// Refusal of an exit check: it shows the message and then leaves through forms::Abort, so it does
// not return. Whatever the caller had still to do is skipped, including the rest of a lookup
// handler that called the exit check itself.
[[noreturn]] void Recusa(const std::string& texto, forms::TMsgDlgType tipo = forms::mtError) {
  forms::MessageDlg(texto, tipo, {forms::mbOK});
  forms::Abort();
}

// The mild counterpart of Recusa: it returns to the caller, so the typed value stays in the field
// and the operator may move on.
void Advertencia(const std::string& texto) {
  forms::Application::MessageBox(texto, kAdvertencia, forms::MB_OK | forms::MB_ICONWARNING);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lookups.

namespace {
// Shared by the two order lookups. It ends inside the WHERE clause, so a caller may append further
// AND conditions and must add its own ORDER BY and bind :empresa. The join to romaneio is an inner
// one, so an order without a romaneio is not listed, while a missing customer or agent only leaves
// blank columns.
const char* const kPedidoLocal =
    "SELECT p.numero_pedido \"N° Pedido\", p.data_pedido \"Data Emissão\", p.codigo_empresa \"Empresa\", "
    "c.codigo_entidade \"Cód. Cliente\", c.razao_social \"Razão Social Cliente\", "
    "p.id_representante \"Cód. Agente\", ag.razao_social \"Razão Social Agente\" "
    "FROM veska_ven.pedido p, veska_ven.romaneio r, veska_ven.entidade c, veska_fin.representante ag "
    "WHERE r.sequencial_romaneio = p.sequencial_romaneio AND c.id_entidade(+) = p.id_entidade "
    "AND ag.codigo_representante(+) = p.id_representante AND p.codigo_empresa = :empresa";
}

// Pattern of most lookups here: focus the edit, open the search, store the chosen code through
// Escolhe, then call the edit's exit check by hand so that the dependent fields are filled and the
// choice is checked at once.
void TF_Recepcao_Produto_Detalhe::B_EntidadeClick() {
  if (forms::CanFocus(DBEdit1)) SetActiveControl(DBEdit1);
  // The punctuation is taken out of the CPF/CNPJ, so a number stored as 12.345.678/0001-90 is
  // listed as 12345678000190 and is found by its digits alone.
  std::string sql =
      "SELECT REPLACE(REPLACE(REPLACE(REPLACE(e.cpf_cnpj, '.', ''), '-', ''), '/', ''), '\\', '') "
      "\"CPF/CNPJ\", "
      "e.codigo_entidade \"Código\", e.razao_social \"Razão Social\", e.nome_fantasia \"Fantasia\", "
      "t.descricao \"Tipo\" FROM veska_ven.v_entidade e, veska_ven.relacionamento_entidade r, "
      "veska_ven.tipo_entidade t WHERE r.id_entidade = e.id_entidade "
      "AND t.codigo_tipo_entidade = r.codigo_tipo_entidade AND t.codigo_tipo_entidade IN (1, 3)";
  // The sixth reception type narrows the list to entities that own an export warehouse. The text
  // is appended after the last condition, so the query above must go on ending inside its WHERE
  // clause.
  if (lista_.TipoRecepcaoItemIndex() == 5)
    sql += " AND EXISTS (SELECT 1 FROM veska_ven.armazem_exportacao a WHERE a.id_entidade = e.id_entidade)";
  // The first number after the SQL is the position of the column whose value comes back: here 2,
  // the entity code and not the CPF/CNPJ. Reordering the SELECT means changing this number too.
  const db::Variant v = F_PesquisaGlobal5->Open(sql, 2, 1, 3, pgWordSearch, "");
  // A null result means that nothing was chosen; the field keeps what it had and no exit check is
  // run.
  if (v.IsNull()) return;
  Escolhe("Código Entidade", v);
  DBEdit1Exit();
}

// A disabled button emits no click, so this test matters when the lookup is reached by another
// way, such as the keyboard.
void TF_Recepcao_Produto_Detalhe::btnPecuaristaClick() {
  if (!btnPecuarista->isEnabled()) return;
  if (forms::CanFocus(dbPecuarista)) SetActiveControl(dbPecuarista);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT e.codigo_entidade \"Código\", e.razao_social \"Razão Social\" FROM veska_ven.v_entidade e, "
      "veska_pec.pecuarista p WHERE p.id_entidade = e.id_entidade",
      1, 2, 3, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("CODIGO_PECUARISTA", v);
  dbPecuaristaExit();
}

// The supplier reaches the query through rows of veska.clausula_in under a key of its own, not
// through a parameter. The key is cleared before it is filled, so the supplier of an earlier
// search cannot widen the list. With no entity in the header nothing is stored, and the IN
// subquery then matches no order.
void TF_Recepcao_Produto_Detalhe::B_OrdemCompraClick() {
  if (forms::CanFocus(DBEdit8)) SetActiveControl(DBEdit8);
  LimpaClausulaIn(kChaveFornecedorOrdemCompra);
  if (!CampoVazio(Campo("Código Entidade")))
    GravaClausulaIn(kChaveFornecedorOrdemCompra, db::Variant(Campo("Código Entidade").AsFloat()));
  // An order is identified by year and number together, but the search gives back a single value.
  // Hence the fifth column, the ROWID, is returned, and the two parts are read from the row
  // afterwards. Only approved orders that have not been written off are offered.
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT o.ano_ordem_compra || '-' || o.numero_ordem_compra \"Ordem Compra\", o.ano_ordem_compra "
      "\"Ano\", "
      "o.numero_ordem_compra \"Número\", o.data_emissao \"Data Emissão\", o.ROWID \"ROWID\" "
      "FROM veska_mat.ordem_compra o WHERE o.aprovado = 'S' AND o.data_baixa IS NULL "
      "AND o.codigo_fornecedor IN (SELECT c.numero FROM veska.clausula_in c WHERE c.chave = :chave)",
      5, 1, 1, pgWordSearch, "", {{"chave", kChaveFornecedorOrdemCompra}});
  if (v.IsNull()) return;
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT ano_ordem_compra, numero_ordem_compra FROM veska_mat.ordem_compra WHERE ROWID = :r");
  q.ParamByName("r").SetValue(v);
  q.Open();
  // If the row is gone between the search and this read, both order fields stay as they were.
  if (q.IsEmpty()) return;
  Escolhe("Ano Ordem Compra", q.FieldByName("ano_ordem_compra").Value());
  Campo("Número Ordem Compra").SetValue(q.FieldByName("numero_ordem_compra").Value());
}

namespace {
// The FROM and WHERE part of the invoice queries, used by the list in btnNotaClick and by the
// check in DBEdit3Exit, so both look at the same set of invoices; both must bind :entidade. It is
// built during static initialisation, so NotasDaEntidadeSQL must not depend on globals of another
// source file.
const std::string kNotasDaEntidade = recepcao::NotasDaEntidadeSQL();
}  // namespace

// Invoices are listed per entity, so without an entity code the lookup does not open at all.
void TF_Recepcao_Produto_Detalhe::btnNotaClick() {
  if (CampoVazio(Campo("Código Entidade"))) return;
  if (forms::CanFocus(DBEdit3)) SetActiveControl(DBEdit3);
  const db::Variant v = F_PesquisaGlobal5->Open(
      std::string("SELECT n.nota_entrada \"Nota\", n.serie \"Série\", n.data_entrada \"Data Entrada\", "
                  "n.valor_total \"Valor\" ") +
          kNotasDaEntidade,
      1, 1, 1, pgWordSearch, "", {{"entidade", Campo("Código Entidade").AsFloat()}});
  if (v.IsNull()) return;
  // Only the invoice number is taken from the list; the series is fetched by DBEdit3Exit, which
  // must therefore run after the number is stored.
  Escolhe("Número Nota Entrada", v);
  DBEdit3Exit();
}

// Joins two sources: romaneio numbers known only from the reception consistency items, shown as
// transfers without a date, and the local romaneios. Oracle sorts nulls first in a descending
// order, so the transfers come at the top, followed by the local ones from the newest to the
// oldest. A number present in both sources gives two rows, because the type differs.
void TF_Recepcao_Produto_Detalhe::btnRoaneioClick() {
  if (forms::CanFocus(dbRomaneio)) SetActiveControl(dbRomaneio);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT chave \"N° Romaneio\", data \"Data\", tipo \"Tipo\" FROM (SELECT DISTINCT "
      "c.sequencial_romaneio chave, "
      "NULL data, 'Transferência' tipo FROM veska_ven.consistencia_item_recepcao c WHERE "
      "c.sequencial_romaneio IS NOT "
      "NULL UNION SELECT r.sequencial_romaneio, r.data_saida, 'Local' FROM veska_ven.romaneio r) ORDER BY 2 "
      "DESC, 1 DESC",
      1, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("NUMERO_ROMANEIO", v);
}

// The outer join keeps export orders that have no destination yet; their destination columns are
// simply blank.
void TF_Recepcao_Produto_Detalhe::btnOvExportacaoClick() {
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT o.id_ordem_venda \"Código OV\", o.ref_frigorifico \"Nº Ref. Frigorifico\", o.ref_cliente \"Nº "
      "Ref. "
      "Cliente\", o.descricao \"Descrição OV\", d.sigla \"Sigla Destino\", d.descricao \"Descrição Destino\" "
      "FROM veska_ven.ordem_venda o, veska_pec.destino_abate d WHERE d.id_destino_abate(+) = "
      "o.id_destino_abate",
      1, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("ID_ORDEM_VENDA", v);
}

void TF_Recepcao_Produto_Detalhe::btnPedLocalClick() {
  // g++ 12 takes the lookups' concatenations for copies out of bounds (forms/core/FalseWarnings.h).
  KB_FALSE_STRING_BOUNDS_OFF
  const db::Variant v = F_PesquisaGlobal5->Open(
      std::string(kPedidoLocal) + " ORDER BY p.data_pedido DESC, p.sequencial_pedido DESC", 1, 1, 1,
      pgWordSearch, "", {{"empresa", lista_.Empresa()}});
  KB_FALSE_STRING_BOUNDS_ON
  if (v.IsNull()) return;
  // The list returns the order number, while the field holds the internal sequence. The number is
  // therefore translated within the same company that filtered the list.
  Escolhe(
      "SEQUENCIAL_PEDIDO_EXPORT_LOCAL",
      ValorConsulta(
          "SELECT sequencial_pedido FROM veska_ven.pedido WHERE codigo_empresa = :e AND numero_pedido = :n",
          {{"e", lista_.Empresa()}, {"n", v}}));
  Campo("Número Pedido").SetValue(v);
  // Runs last because it reads the sequence stored above, not the order number.
  dbPedLocalExit();
}

namespace {
// Appended to kPedidoLocal by the lookup and to the query of edtPedidoVendaExit, so the check
// accepts just what the list offers. It relies on the aliases r and p of both queries. The two NVL
// defaults work in opposite ways: a null expedido counts as 0 and passes, while a null situacao
// counts as 'E' and is left out.
const char* const kCondicaoPedidoVenda =
    " AND r.local_expedicao = 'A' AND NVL(p.expedido, 0) = 0 AND NVL(p.situacao, 'E') = 'A'";
}

// Same path as btnPedLocalClick with a narrower list. The extra condition starts with AND, so it
// has to come between the shared SELECT and the ORDER BY.
void TF_Recepcao_Produto_Detalhe::btnPedidoVendaClick() {
  KB_FALSE_STRING_BOUNDS_OFF
  const db::Variant v = F_PesquisaGlobal5->Open(std::string(kPedidoLocal) + kCondicaoPedidoVenda +
                                                    " ORDER BY p.data_pedido DESC, p.sequencial_pedido DESC",
                                                1, 1, 1, pgWordSearch, "", {{"empresa", lista_.Empresa()}});
  KB_FALSE_STRING_BOUNDS_ON
  if (v.IsNull()) return;
  Escolhe(
      "SEQUENCIAL_PEDIDO_VENDA",
      ValorConsulta(
          "SELECT sequencial_pedido FROM veska_ven.pedido WHERE codigo_empresa = :e AND numero_pedido = :n",
          {{"e", lista_.Empresa()}, {"n", v}}));
  // Both order lookups write this same field, so it shows the number of whichever order was chosen
  // last.
  Campo("Número Pedido").SetValue(v);
  edtPedidoVendaExit();
}

// The list is limited to the current company, and dbAlmoxarifadoExit applies the same limit when
// it looks up the name.
void TF_Recepcao_Produto_Detalhe::B_AlmoxarifadoClick() {
  if (forms::CanFocus(dbAlmoxarifado)) SetActiveControl(dbAlmoxarifado);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT nome \"Nome\", codigo_almoxarifado \"Código\" FROM veska_mat.v_almoxarifado WHERE "
      "codigo_empresa = :empresa",
      2, 1, 1, pgWordSearch, "", {{"empresa", lista_.Empresa()}});
  if (v.IsNull()) return;
  Escolhe("Código Almoxarifado", v);
  dbAlmoxarifadoExit();
}

namespace {
// Splits the destinations into two sets that do not overlap: with 1 only those tied to a chamber,
// with any other value, such as 0, only those without one. The lookup and dbDestinoExit must both
// use it, or a destination picked from the list could be refused on exit.
std::string CondicaoCamara(int permite) {
  return permite == 1 ? " AND id_camara IS NOT NULL" : " AND id_camara IS NULL";
}
}  // namespace

void TF_Recepcao_Produto_Detalhe::b_DestinoClick() {
  if (forms::CanFocus(dbDestino)) SetActiveControl(dbDestino);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT descricao \"Descrição\", codigo_destino \"Código\" FROM "
      "veska_ven.v_destino_recepcao_produto_mat "
      "WHERE ativo = 1" +
          CondicaoCamara(permite_enderecar_camara),
      2, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("CODIGO_DESTINO", v);
  dbDestinoExit();
}

// The inner join to the entity view leaves out carriers whose entity is not found there.
void TF_Recepcao_Produto_Detalhe::SpeedButton1Click() {
  if (forms::CanFocus(DBEdit5)) SetActiveControl(DBEdit5);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT t.razao_social \"Razão Social\", t.sequencial_transportadora \"Código\" FROM "
      "veska_ven.transportadora t, "
      "veska_ven.v_entidade e WHERE e.id_entidade = t.id_entidade",
      2, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("SEQUENCIAL_TRANSPORTADORA", v);
  DBEdit5Exit();
}

// The lower bound is midnight seven days ago, so on the 15th the list runs from the 8th at 00:00
// to the end of the 15th, eight calendar days. Cancelled weighings are not offered; one that is
// typed by hand is dealt with in edtPesagemExit.
void TF_Recepcao_Produto_Detalhe::btnPesagemClick() {
  if (forms::CanFocus(edtPesagem)) SetActiveControl(edtPesagem);
  // Today's weighings are listed too: the window reaches to the end of today.
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT p.placa \"Placa\", p.uf \"UF\", p.id_pesagem \"Pesagem\", p.data_pesagem_tara \"Data Pesagem "
      "Tara\", "
      "p.observacao \"Observação\" FROM veska_pec.pesagem p, veska_pec.categoria_pesagem c "
      "WHERE c.id_categoria_pesagem(+) = p.id_categoria_pesagem AND p.codigo_empresa = :empresa "
      "AND p.data_criacao >= TRUNC(SYSDATE) - 7 AND p.data_criacao < TRUNC(SYSDATE) + 1 "
      "AND NVL(p.cancelado, 0) = 0 ORDER BY p.data_criacao DESC",
      3, 1, 1, pgWordSearch, "", {{"empresa", lista_.Empresa()}});
  if (v.IsNull()) return;
  Escolhe("ID_PESAGEM", v);
  // Fills the licence plate, though only where the parameter SOLICITA_PLACA_RECEPCAO is 1;
  // elsewhere the chosen weighing is stored and nothing more happens.
  edtPesagemExit();
}

// A null in ativo counts as active, here and in dbProcedenciaExit.
void TF_Recepcao_Produto_Detalhe::btnProcedenciaClick() {
  if (forms::CanFocus(dbProcedencia)) SetActiveControl(dbProcedencia);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT descricao \"Descrição\", id_destino_abate \"Código\" FROM veska_pec.destino_abate "
      "WHERE tipo_destino = 'P' AND NVL(ativo, 1) = 1",
      2, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("ID_DESTINO_ABATE", v);
  dbProcedenciaExit();
}

void TF_Recepcao_Produto_Detalhe::SpeedButton4Click() {
  if (forms::CanFocus(DBEditCategoria)) SetActiveControl(DBEditCategoria);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT codigo_categoria \"Código\", descricao \"Descrição\" FROM veska_ven.categoria_recepcao_produto",
      1, 2, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  Escolhe("CODIGO_CATEGORIA", v);
  // Does more than fetch the description: it also decides whether the product can be typed, and it
  // moves the focus on to the tare.
  DBEditCategoriaExit();
}

// ---------------------------------------------------------------------------------------------
// Exit checks.

void TF_Recepcao_Produto_Detalhe::DBEdit1Exit() {
  // The name is refreshed only while the record is being edited. In mere viewing the stored name
  // stays, and the test for an inactive entity below still runs on it.
  if (Editando()) {
    const db::Variant nome = BuscaCampo("VESKA_VEN.ENTIDADE", "RAZAO_SOCIAL", "CODIGO_ENTIDADE", "",
                                        Campo("Código Entidade").Value());
    // An unknown code gives an empty name, so the name of the previous entity does not linger; the
    // empty name then skips the test for an inactive entity.
    Campo("Nome Entidade").SetValue(nome.IsNull() ? db::Variant(std::string()) : nome);
  }
  if (!CampoVazio(Campo("Nome Entidade"))) {
    // EntidadeAtiva works on the internal id and not on the code the operator types, hence the
    // second lookup. A refusal here ends the method, so neither the SIF nor the storage step below
    // is reached.
    const db::Variant id = BuscaCampo("VESKA_VEN.ENTIDADE", "ID_ENTIDADE", "CODIGO_ENTIDADE", "",
                                      Campo("Código Entidade").Value());
    if (!id.IsNull() && EntidadeAtiva(id.AsFloat()) == 0)
      Recusa("Atenção! Essa Entidade encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
  }
  // Only a zero is replaced, so a SIF number already in the edit survives a change of supplier.
  if (edtSif->Value() == 0) edtSif->SetValue(BuscaSifFornecedor(Campo("Código Entidade").AsString()));
  localizaArmazenagem(true);
}

// Looks the rancher up by entity code and fills the code, the name and the internal id together.
// An empty or unknown code returns before PoeEmEdicao, so just passing through the field does not
// start an edit.
void TF_Recepcao_Produto_Detalhe::dbPecuaristaExit() {
  if (CampoVazio(Campo("CODIGO_PECUARISTA"))) return;
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT e.codigo_entidade, e.razao_social, p.id_pecuarista, e.id_entidade FROM veska_ven.entidade e, "
      "veska_pec.pecuarista p WHERE p.id_entidade = e.id_entidade AND e.codigo_entidade = :c");
  q.ParamByName("c").SetAsFloat(Campo("CODIGO_PECUARISTA").AsFloat());
  q.Open();
  if (q.IsEmpty()) return;
  PoeEmEdicao();
  Campo("CODIGO_PECUARISTA").SetValue(q.Fields(0).Value());
  Campo("Nome Pecuarista").SetValue(q.Fields(1).Value());
  Campo("ID_PECUARISTA").SetValue(q.Fields(2).Value());
  // Column 3 is the id of the entity, which is what EntidadeAtiva needs; column 2 is the id of the
  // rancher record. The test comes after the fields are written, so the operator sees the name the
  // message speaks of.
  if (EntidadeAtiva(q.Fields(3).AsFloat()) == 0)
    Recusa("Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ");
}

// Finds the typed invoice among those of the entity, refuses it if it is closed in the sense
// tested below, and otherwise copies its series. An invoice that is not found passes without a
// message.
void TF_Recepcao_Produto_Detalhe::DBEdit3Exit() {
  if (CampoVazio(Campo("Número Nota Entrada"))) return;
  double entidade = 0;
  forms::TryStrToFloat(forms::Trim(Campo("Código Entidade").AsString()), entidade);
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  // The invoice's category and its company's parameters come with it.
  std::string de = kNotasDaEntidade;
  // Adds the parameters table to the shared text by an exact match of its FROM clause. If
  // NotasDaEntidadeSQL changes that clause, even in spacing, the replacement finds nothing, alias
  // p stays undeclared and the query below fails.
  de = SubstituiTexto(de, "FROM veska_mat.nota_entrada n, veska_mat.categoria_nota_entrada c",
                      "FROM veska_mat.nota_entrada n, veska_mat.categoria_nota_entrada c, "
                      "veska_mat.nota_entrada_parametros p");
  // The join to the parameters is an outer one, so a company without them still finds its invoice,
  // with a null recepcao_fisica. When several invoices share the number, only the first row is
  // read, and the order by situacao settles which one that is.
  q.SQL.SetText(
      "SELECT n.serie, n.situacao, NVL(c.possui_recepcao_fisica, 0) possui_recepcao_fisica, "
      "p.recepcao_fisica " +
      de + " AND p.codigo_empresa(+) = n.codigo_empresa AND n.nota_entrada = :nota ORDER BY n.situacao");
  q.ParamByName("entidade").SetAsFloat(entidade);
  q.ParamByName("nota").SetValue(Campo("Número Nota Entrada").Value());
  q.Open();
  if (q.IsEmpty() || !Editando()) return;
  // All three conditions must hold for a refusal. A closed invoice ('F') in a company set to 'O'
  // is still accepted when its category has possui_recepcao_fisica 0, and its series is then
  // filled in as usual.
  if (q.FieldByName("situacao").AsString() == "F" && q.FieldByName("recepcao_fisica").AsString() == "O" &&
      q.FieldByName("possui_recepcao_fisica").AsInteger() == 1) {
    forms::MessageDlg("Documento Inválido! Nota Entrada informada já está Fechada! Verifique!",
                      forms::mtWarning, {forms::mbOK});
    // The field and both edits are emptied before the abort, so the refused number does not stay
    // behind on the screen or in the record.
    Campo("Número Nota Entrada").Clear();
    DBEdit3->clear();
    DBEdit4->clear();
    forms::Abort();
  }
  Campo("Série").SetValue(q.FieldByName("serie").Value());
}

// An unknown romaneio brings only a warning; the number is kept and the operator can go on.
void TF_Recepcao_Produto_Detalhe::dbRomaneioExit() {
  const db::TField& f = Campo("NUMERO_ROMANEIO");
  if (CampoVazio(f) || ExisteRomaneio(f.AsString())) return;
  Advertencia("O documento(Romaneio " + f.AsString() + ") informado não existe!");
}

void TF_Recepcao_Produto_Detalhe::dbOvExportacaoExit() {
  const db::TField& f = Campo("ID_ORDEM_VENDA");
  if (CampoVazio(f)) return;
  // COUNT gives a row even when nothing matches, so the result is a plain 0 and there is no null
  // to handle.
  if (ValorConsulta("SELECT COUNT(*) FROM veska_ven.ordem_venda WHERE id_ordem_venda = :id",
                    {{"id", f.Value()}})
          .AsInteger() == 0)
    Advertencia("Ordem Venda de Exportação não encontrada!");
}

void TF_Recepcao_Produto_Detalhe::dbPedLocalExit() {
  // The check is made on the internal sequence that the lookup stored, not on the order number the
  // operator sees.
  const db::TField& f = Campo("SEQUENCIAL_PEDIDO_EXPORT_LOCAL");
  if (CampoVazio(f)) return;
  if (ValorConsulta("SELECT COUNT(*) FROM veska_ven.pedido WHERE sequencial_pedido = :id",
                    {{"id", f.Value()}})
          .AsInteger() == 0)
    Advertencia("Pedido Exportação Local não encontrado!");
}

// Three outcomes: an order that meets the sale conditions fills in the customer name, a filled
// field without a match brings a warning, and an empty field clears the name. The query also runs
// for an empty field, since a comparison with null matches no row and so leads to the last case.
void TF_Recepcao_Produto_Detalhe::edtPedidoVendaExit() {
  const db::TField& f = Campo("SEQUENCIAL_PEDIDO_VENDA");
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      "SELECT c.razao_social FROM veska_ven.pedido p, veska_ven.romaneio r, veska_ven.entidade c "
      "WHERE r.sequencial_romaneio = p.sequencial_romaneio AND c.id_entidade(+) = p.id_entidade "
      "AND p.codigo_empresa = :empresa AND p.sequencial_pedido = :chave" +
      std::string(kCondicaoPedidoVenda));
  q.ParamByName("empresa").SetAsInteger(lista_.Empresa());
  q.ParamByName("chave").SetValue(f.Value());
  q.Open();
  if (!q.IsEmpty()) {
    PoeEmEdicao();
    Campo("DESCRICAO_PEDIDO_VENDA").SetValue(q.Fields(0).Value());
    return;
  }
  if (!CampoVazio(f)) {
    // The warning leaves both the sequence and the description as they are.
    Advertencia("Pedido Venda não encontrado!");
    return;
  }
  if (Editando()) Campo("DESCRICAO_PEDIDO_VENDA").Clear();
}

// Outside editing there is nothing to do, as every outcome writes to the record. An empty code is
// allowed and only clears the name.
void TF_Recepcao_Produto_Detalhe::dbAlmoxarifadoExit() {
  if (!Editando()) return;
  if (CampoVazio(Campo("Código Almoxarifado"))) {
    Campo("Descrição Almoxarifado").Clear();
    return;
  }
  const db::Variant nome = BuscaCampo("VESKA_MAT.V_ALMOXARIFADO", "NOME", "CODIGO_ALMOXARIFADO",
                                      "CODIGO_EMPRESA = " + std::to_string(lista_.Empresa()),
                                      Campo("Código Almoxarifado").Value());
  if (nome.IsNull()) {
    forms::MessageDlg("Atenção! Almoxarifado não cadastrado ou inativo no sistema! ", forms::mtError,
                      {forms::mbOK});
    // Code and name are cleared together before the abort, so the record never keeps a warehouse
    // code that this check has turned down.
    Campo("Código Almoxarifado").Clear();
    Campo("Descrição Almoxarifado").Clear();
    forms::Abort();
  }
  Campo("Descrição Almoxarifado").SetValue(nome);
}

// Separates three kinds of content: a real code is looked up, a null may be left empty, and a
// typed 0 is refused. The lookup uses the same conditions as b_DestinoClick.
void TF_Recepcao_Produto_Detalhe::dbDestinoExit() {
  db::TField& codigo = Campo("CODIGO_DESTINO");
  if (!ZeroOuVazio(codigo)) {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(
        "SELECT id_destino_recepcao_produto, codigo_destino, descricao FROM "
        "veska_ven.v_destino_recepcao_produto_mat WHERE codigo_destino = :c AND ativo = 1" +
        CondicaoCamara(permite_enderecar_camara));
    q.ParamByName("c").SetAsFloat(codigo.AsFloat());
    q.Open();
    // Placed ahead of the test because both branches write to the fields, one to clear them and
    // the other to fill them.
    PoeEmEdicao();
    if (q.IsEmpty()) {
      forms::MessageDlg("Destino Inválido !", forms::mtError, {forms::mbOK});
      // Code, description and internal id are cleared as a group, so they cannot point to
      // different destinations. The focus is set before the abort, since nothing after it runs.
      Campo("DESCRICAO_DESTINO_RECEPCAO").Clear();
      Campo("CODIGO_DESTINO").Clear();
      Campo("ID_DESTINO_RECEPCAO_PRODUTO").Clear();
      if (forms::CanFocus(dbDestino)) SetActiveControl(dbDestino);
      forms::Abort();
    }
    Campo("ID_DESTINO_RECEPCAO_PRODUTO").SetValue(q.Fields(0).Value());
    Campo("CODIGO_DESTINO").SetValue(q.Fields(1).Value());
    Campo("DESCRICAO_DESTINO_RECEPCAO").SetValue(q.Fields(2).Value());
    return;
  }
  if (Editando()) {
    Campo("DESCRICAO_DESTINO_RECEPCAO").Clear();
    Campo("ID_DESTINO_RECEPCAO_PRODUTO").Clear();
  }
  // Only a null or a 0 gets this far. A null leaves quietly, so the operator can pass through the
  // field; a 0 counts as an answer that names no destination, and the focus is sent back.
  if (!codigo.IsNull()) {
    forms::MessageDlg("Obrigatório informar um destino para recepcionar Matéria-Prima!", forms::mtWarning,
                      {forms::mbOK});
    if (forms::CanFocus(dbDestino)) SetActiveControl(dbDestino);
    forms::Abort();
  }
}

// Same scheme as DBEdit1Exit: the name is refreshed while editing, an unknown carrier gets an
// empty name, and that empty name ends the check before the test for inactivity.
void TF_Recepcao_Produto_Detalhe::DBEdit5Exit() {
  if (Editando()) {
    const db::Variant nome =
        BuscaCampo("VESKA_VEN.Transportadora", "Razao_Social", "Sequencial_Transportadora", "",
                   Campo("SEQUENCIAL_TRANSPORTADORA").Value());
    Campo("RAZAO_SOCIAL_TRANSPORTADORA").SetValue(nome.IsNull() ? db::Variant(std::string()) : nome);
  }
  if (CampoVazio(Campo("RAZAO_SOCIAL_TRANSPORTADORA"))) return;
  const db::Variant id = BuscaCampo("VESKA_VEN.Transportadora", "id_entidade", "Sequencial_Transportadora",
                                    "", Campo("SEQUENCIAL_TRANSPORTADORA").Value());
  // The id tested is that of the entity behind the carrier, since activity is kept per entity.
  if (!id.IsNull() && EntidadeAtiva(id.AsFloat()) == 0)
    Recusa(
        "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ");
}

void TF_Recepcao_Produto_Detalhe::edtPesagemExit() {
  // Without this parameter the weighing is not checked and the plate is not touched.
  if (ParametroLista("SOLICITA_PLACA_RECEPCAO") != 1) return;
  db::TField& id = Campo("ID_PESAGEM");
  if (ZeroOuVazio(id)) {
    // The plate is cleared only if it holds something, so leaving an empty field does not mark the
    // record as changed.
    if (Editando() && !Campo("PLACA_VEICULO").IsNull()) Campo("PLACA_VEICULO").Clear();
    return;
  }
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  // Same company and same days as the list in btnPesagemClick, but the cancelled flag is read
  // instead of filtered. A cancelled weighing can then be told apart from one that does not exist.
  q.SQL.SetText(
      "SELECT placa, id_pesagem, NVL(cancelado, 0) cancelado FROM veska_pec.pesagem WHERE codigo_empresa = "
      ":empresa "
      "AND id_pesagem = :id AND data_criacao >= TRUNC(SYSDATE) - 7 AND data_criacao < TRUNC(SYSDATE) + 1");
  q.ParamByName("empresa").SetAsInteger(lista_.Empresa());
  q.ParamByName("id").SetAsFloat(id.AsFloat());
  q.Open();
  PoeEmEdicao();
  if (q.IsEmpty()) {
    forms::MessageDlg("ATENÇÃO! Pesagem Balanção não localizada. Por favor verifique.", forms::mtError,
                      {forms::mbOK});
    // For a weighing that is not found the typed number stays and the operator may move on. The
    // cancelled case below is stricter: it clears the number as well, returns the focus and
    // aborts.
    Campo("PLACA_VEICULO").Clear();
    return;
  }
  if (q.FieldByName("cancelado").AsInteger() == 1) {
    forms::MessageDlg("ATENÇÃO! Pesagem Balanção informada foi Cancelada.", forms::mtError, {forms::mbOK});
    Campo("PLACA_VEICULO").Clear();
    Campo("ID_PESAGEM").Clear();
    if (forms::CanFocus(edtPesagem)) SetActiveControl(edtPesagem);
    forms::Abort();
  }
  Campo("PLACA_VEICULO").SetValue(q.FieldByName("placa").Value());
}

void TF_Recepcao_Produto_Detalhe::dbProcedenciaExit() {
  db::TField& id = Campo("ID_DESTINO_ABATE");
  // A 0 is turned into null, so the record does not keep a code that stands for no origin.
  if (ZeroOuVazio(id)) {
    if (Editando()) {
      Campo("PROCEDENCIA").Clear();
      Campo("ID_DESTINO_ABATE").Clear();
    }
    return;
  }
  const db::Variant d = ValorConsulta(
      "SELECT descricao FROM veska_pec.destino_abate WHERE id_destino_abate = :id AND NVL(ativo, 1) = 1",
      {{"id", id.AsFloat()}});
  // Needed on both paths, as the refusal clears the two fields and the success writes the
  // description.
  PoeEmEdicao();
  if (d.IsNull()) {
    forms::MessageDlg("Habilitação não cadastrada ou inativa!", forms::mtError, {forms::mbOK});
    Campo("PROCEDENCIA").Clear();
    Campo("ID_DESTINO_ABATE").Clear();
    if (forms::CanFocus(dbProcedencia)) SetActiveControl(dbProcedencia);
    forms::Abort();
  }
  Campo("PROCEDENCIA").SetValue(d);
}

void TF_Recepcao_Produto_Detalhe::DBEditCategoriaExit() {
  db::TField& codigo = Campo("CODIGO_CATEGORIA");
  // Undoes the lock set further down for categories that go by weight range. It has to run
  // whenever the category is emptied or changed to an ordinary one, or the product would stay
  // closed.
  auto produtoLivre = [this] {
    edProduto->setEnabled(true);
    B_Produto->setEnabled(true);
    edProduto->setStyleSheet(QStringLiteral("background: white;"));
  };
  if (ZeroOuVazio(codigo)) {
    produtoLivre();
    if (Editando() && !Campo("DESCRICAO_CATEGORIA").IsNull()) Campo("DESCRICAO_CATEGORIA").Clear();
  } else {
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(
        "SELECT id_categoria_recepcao_produto, descricao FROM veska_ven.categoria_recepcao_produto "
        "WHERE codigo_categoria = :c");
    q.ParamByName("c").SetAsFloat(codigo.AsFloat());
    q.Open();
    if (Editando()) {
      // An unknown code gets an empty description and a null id, so neither value of the previous
      // category remains.
      Campo("DESCRICAO_CATEGORIA").SetValue(q.IsEmpty() ? db::Variant(std::string()) : q.Fields(1).Value());
      Campo("ID_CATEGORIA_RECEPCAO_PRODUTO").SetValue(q.IsEmpty() ? db::Variant() : q.Fields(0).Value());
    }
    if (q.IsEmpty()) {
      // The message does not abort, so the focus still goes on to the tare.
      ExibeMensagem("Categoria não localizada!", 25, false);
    } else if (CategoriaPorFaixaPeso(codigo.AsFloat())) {
      // The product comes from the weight (its range in the category): nothing is typed here. The
      // product entry runs on the emptied edit first, since its field set-up would open it again.
      edProduto->clear();
      edProdutoExit();
      edProduto->setEnabled(false);
      B_Produto->setEnabled(false);
      peso_minimo = 0;
      edProduto->setStyleSheet(QStringLiteral("background: palette(button);"));
    } else {
      produtoLivre();
    }
  }
  // Runs on each path that was not aborted, for empty, unknown and valid categories alike.
  if (forms::CanFocus(edtTara)) SetActiveControl(edtTara);
}
