#include "reception/U_Recepcao_Produto.h"

#include <QLineEdit>
#include <cmath>

#include "base/C_Filter5.h"
#include "base/U_Datamodule_Library.h"
#include "base/U_VESKA.h"
#include "forms/Application.h"
#include "forms/Dialogs.h"
#include "forms/Guard.h"
#include "forms/core/Exception.h"
#include "reception/U_Login.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Encerrar.h"
#include "reception/U_Recepcao_Produto_Relatorios.h"
#include "reception/U_Recepcao_Valores.h"

namespace {

using recepcao::TipoRecepcao;

const char* const kLinha = "\r\n";
const char* const kAlteradoPorOutroUsuario =
    "Registro alterado por outro usuário depois de lido nesta estação!\rFeche a recepção e abra-a novamente.";

// The plate dialog: created and released with the list; nothing shows it.
class TF_Recepcao_Produto_Placa : public TFilter5 {
 public:
  explicit TF_Recepcao_Produto_Placa(QWidget* owner) : TFilter5(owner) {
    setObjectName(QStringLiteral("F_Recepcao_Produto_Placa"));
    SetCaption("Placa");
    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setInputMask(QStringLiteral(">AAA 9N99;_"));
    ClientLayout->addWidget(MaskEdit1);
  }
  QLineEdit* MaskEdit1;
};

// Whether a field's value differs from the one read.
bool Mudou(db::TField& f) {
  const db::Variant antigo = f.OldValue();
  if (antigo.IsNull() != f.IsNull()) return true;
  return !f.IsNull() && antigo.AsString() != f.AsString();
}
bool AcimaDeZero(const db::TField& f) {
  return !f.IsNull() && f.AsFloat() > 0;
}

[[noreturn]] void Recusa(const std::string& texto, forms::TMsgDlgType tipo) {
  forms::MessageDlg(texto, tipo, {forms::mbOK});
  forms::Abort();
}

[[noreturn]] void RecusaAdvertencia(const std::string& texto) {
  forms::Application::MessageBox(texto, ".:: Advertência ::.", forms::MB_OK | forms::MB_ICONWARNING);
  forms::Abort();
}

// The id of the entity with an entity code; Null when none.
db::Variant IdEntidade(const db::Variant& codigo) {
  return recepcao::ValorConsulta("SELECT id_entidade FROM veska_ven.entidade WHERE codigo_entidade = :codigo",
                                 {{"codigo", codigo}});
}

// The list's query: the receptions of a company and type by state and period, with the names
// of what they refer to.
std::vector<std::string> ConsultaRecepcoes() {
  const std::string tipo = recepcao::DecodeTipoRecepcaoSQL("recepcao_produto.tipo_recepcao");
  const std::string forma = recepcao::DecodeSQL("recepcao_produto.forma_entrada", recepcao::FormasEntrada());
  const std::string origem = recepcao::DecodeSQL("recepcao_produto.origem", recepcao::Origens());
  return {
      "SELECT * FROM (", "SELECT /*PRG #314*/",
      "       recepcao_produto.id_recepcao_produto ID_RECEPCAO_PRODUTO,",
      "       recepcao_produto.origem ORIGEM,", "       " + origem + " DESC_ORIGEM,",
      "       NVL(recepcao_produto.numero_nota_entrada, recepcao_produto.numero_romaneio) DOCUMENTO,",
      "       recepcao_produto.serie \"Série\",", "       entidade.codigo_entidade \"Código Entidade\",",
      "       entidade.razao_social \"Nome Entidade\",",
      "       recepcao_produto.data_recepcao \"Data Recepção\",",
      "       recepcao_produto.tipo_recepcao \"Tipo Recepção\",",
      "       " + tipo + " \"Descrição Tipo Recepção\",",
      "       recepcao_produto.forma_entrada \"Forma Entrada\",",
      "       " + forma + " \"Descrição Forma Entrada\",",
      "       recepcao_produto.ano_ordem_compra \"Ano Ordem Compra\",",
      "       recepcao_produto.numero_ordem_compra \"Número Ordem Compra\",",
      "       recepcao_produto.ano_ordem_compra || '-' || recepcao_produto.numero_ordem_compra \"Ordem "
      "Compra\",",
      "       pedido.numero_pedido \"Número Pedido\",",
      "       recepcao_produto.codigo_empresa \"Código Empresa\",",
      "       recepcao_produto.data_encerramento \"Data Encerramento\",",
      "       recepcao_produto.usuario_encerramento \"Usuário Encerramento\",",
      "       transportadora.razao_social RAZAO_SOCIAL_TRANSPORTADORA,",
      "       recepcao_produto.placa_veiculo PLACA_VEICULO,",
      "       recepcao_produto.id_ordem_venda ID_ORDEM_VENDA,",
      "       recepcao_produto.id_pesagem ID_PESAGEM,",
      "       recepcao_produto.id_destino_recepcao_produto ID_DESTINO_RECEPCAO_PRODUTO,",
      "       recepcao_produto.id_entidade ID_ENTIDADE,",
      "       recepcao_produto.sequencial_pedido SEQUENCIAL_PEDIDO,",
      "       recepcao_produto.sequencial_pedido_export_local SEQUENCIAL_PEDIDO_EXPORT_LOCAL,",
      "       recepcao_produto.sequencial_pedido_exportacao SEQUENCIAL_PEDIDO_EXPORTACAO,",
      "       recepcao_produto.sequencial_pedido_venda SEQUENCIAL_PEDIDO_VENDA,",
      "       recepcao_produto.sequencial_nota_entrada SEQUENCIAL_NOTA_ENTRADA,",
      "       recepcao_produto.sequencial_transportadora SEQUENCIAL_TRANSPORTADORA,",
      "       recepcao_produto.usuario_inicio USUARIO_INICIO,", "       recepcao_produto.impresso IMPRESSO,",
      "       recepcao_produto.tipo_documento TIPO_DOCUMENTO,",
      "       recepcao_produto.numero_romaneio NUMERO_ROMANEIO,",
      "       recepcao_produto.observacao OBSERVACAO,",
      "       recepcao_produto.sequencial_nota_saida SEQUENCIAL_NOTA_SAIDA,",
      "       recepcao_produto.id_pecuarista ID_PECUARISTA,",
      "       recepcao_produto.id_destino_abate ID_DESTINO_ABATE,",
      "       recepcao_produto.certificado_sanitario CERTIFICADO_SANITARIO,",
      "       recepcao_produto.id_categoria_recepcao_produto ID_CATEGORIA_RECEPCAO_PRODUTO,",
      "       recepcao_produto.data_fim_processo data_fim_processo,",
      "       recepcao_produto.codigo_motivo_devolucao_venda \"Código Motivo Devolução\",",
      "       motivo_devolucao_venda.descricao \"Descrição Motivo Devolução\",",
      "       recepcao_produto.numero_nota_entrada \"Número Nota Entrada\",",
      "       recepcao_produto.data_desfaz_encerramento \"Data Desfaz Encerramento\",",
      "       recepcao_produto.usuario_desfaz_encerramento \"Usuario Desfaz Encerramento\",",
      "       recepcao_produto.codigo_almoxarifado \"Código Almoxarifado\",",
      "       almoxarifado.descricao \"Descrição Almoxarifado\",",
      "       entidade_pecuarista.codigo_entidade CODIGO_PECUARISTA,",
      "       entidade_pecuarista.razao_social \"Nome Pecuarista\",",
      "       destino_recepcao_produto.codigo_destino CODIGO_DESTINO,",
      "       destino_recepcao_produto.descricao DESCRICAO_DESTINO_RECEPCAO,",
      "       nota_saida.serie SERIE_NOTA_SAIDA,", "       nota_saida.nota_saida NOTA_SAIDA,",
      "       destino_abate.descricao PROCEDENCIA,",
      "       categoria_recepcao_produto.codigo_categoria CODIGO_CATEGORIA,",
      "       categoria_recepcao_produto.descricao DESCRICAO_CATEGORIA,",
      "       cliente_pedido_venda.razao_social DESCRICAO_PEDIDO_VENDA,",
      "       TO_CHAR(recepcao_produto.data_encerramento, 'DD/MM/YYYY HH24:MI') data_hora_encerramento,",
      "       TO_CHAR(recepcao_produto.hora_inicio, 'DD/MM/YYYY HH24:MI') data_hora_inicio,",
      // A close or undo whose notification has no outcome yet in the integration log.
      "       (SELECT MAX(DECODE(l.identificador, 'EXCLUSÃO', 'Pendente: desfazer encerramento',",
      "                          'Pendente: encerramento'))",
      "          FROM veska_mat.integracao_log l, veska_mat.integracao_recurso ir, veska_mat.integracao_api "
      "ia",
      "         WHERE l.chave = TO_CHAR(recepcao_produto.id_recepcao_produto)",
      "           AND " + recepcao::CondicaoChamadaPendente("l"),
      "           AND ir.id_integracao_recurso = l.id_integracao_recurso",
      "           AND UPPER(ir.nome_recurso) = 'RECEBIMENTOPRODUTOS'",
      "           AND ia.id_integracao_api = ir.id_integracao_api",
      "           AND UPPER(ia.nome) = 'KOLBRITEWEBHOOKS'", "           AND ia.url IS NOT NULL) NOTIFICACAO",
      "  FROM veska_ven.recepcao_produto recepcao_produto,", "       veska_ven.entidade entidade,",
      "       veska_pec.pecuarista pecuarista,", "       veska_ven.entidade entidade_pecuarista,",
      "       veska_ven.motivo_devolucao_venda motivo_devolucao_venda,", "       veska_ven.pedido pedido,",
      "       veska_ven.pedido pedido_venda,", "       veska_ven.entidade cliente_pedido_venda,",
      "       veska_ven.destino_recepcao_produto destino_recepcao_produto,",
      "       veska_mat.almoxarifado almoxarifado,", "       veska_mat.nota_saida nota_saida,",
      "       veska_ven.transportadora transportadora,", "       veska_pec.destino_abate destino_abate,",
      "       veska_ven.categoria_recepcao_produto categoria_recepcao_produto",
      " WHERE entidade.id_entidade = recepcao_produto.id_entidade",
      "   AND pecuarista.id_pecuarista(+) = recepcao_produto.id_pecuarista",
      "   AND entidade_pecuarista.id_entidade(+) = pecuarista.id_entidade",
      "   AND motivo_devolucao_venda.codigo_motivo_devolucao_venda(+) = "
      "recepcao_produto.codigo_motivo_devolucao_venda",
      "   AND pedido.sequencial_pedido(+) = recepcao_produto.sequencial_pedido",
      "   AND pedido_venda.sequencial_pedido(+) = recepcao_produto.sequencial_pedido_venda",
      "   AND cliente_pedido_venda.id_entidade(+) = pedido_venda.id_entidade",
      "   AND destino_recepcao_produto.id_destino_recepcao_produto(+) = "
      "recepcao_produto.id_destino_recepcao_produto",
      "   AND almoxarifado.codigo_almoxarifado(+) = recepcao_produto.codigo_almoxarifado",
      "   AND nota_saida.sequencial_nota_saida(+) = recepcao_produto.sequencial_nota_saida",
      "   AND transportadora.sequencial_transportadora(+) = recepcao_produto.sequencial_transportadora",
      "   AND destino_abate.id_destino_abate(+) = recepcao_produto.id_destino_abate",
      "   AND categoria_recepcao_produto.id_categoria_recepcao_produto(+) = "
      "recepcao_produto.id_categoria_recepcao_produto",
      "   AND recepcao_produto.codigo_empresa = :codigo_empresa",
      "   AND (((:abertos = 1) AND (recepcao_produto.data_encerramento IS NULL))",
      "    OR ((:encerrados = 1) AND (recepcao_produto.data_encerramento IS NOT NULL) AND "
      "(recepcao_produto.data_fim_processo IS NULL))",
      "    OR ((:finalizados = 1) AND (recepcao_produto.data_fim_processo IS NOT NULL)   AND "
      "(recepcao_produto.data_encerramento IS NOT NULL)  )",
      // A reception waiting for the outside ERP is listed whatever the state boxes say.
      "    OR TO_CHAR(recepcao_produto.id_recepcao_produto) IN (" +
          recepcao::ChavesNotificacoesPendentesSQL() + "))",
      "   AND (((:periodo = 1) AND (recepcao_produto.data_recepcao BETWEEN :data_inicial AND :data_final))"
      " OR (:periodo = 0))",
      "   AND recepcao_produto.ID_RECEPCAO_PRODUTO = "
      "DECODE(:CHAVE,0,recepcao_produto.ID_RECEPCAO_PRODUTO,:CHAVE)",
      "   AND recepcao_produto.tipo_recepcao = :TIPO_RECEPCAO", ")", "/* Clausula WHERE */",
      "/* Clausula ORDER BY */", "ORDER BY ID_RECEPCAO_PRODUTO DESC"};
}

// The update object of the list's rows: insert, modify (only while the row holds what was read)
// and delete.
void MontaAtualizacao(db::TUpdateSQL& upd) {
  // Bind names of the update object for the quoted aliases.
  upd.ParamFields = {
      {"CODIGO_EMPRESA", "Código Empresa"},
      {"SERIE", "Série"},
      {"DATA_RECEPCAO", "Data Recepção"},
      {"TIPO_RECEPCAO", "Tipo Recepção"},
      {"FORMA_ENTRADA", "Forma Entrada"},
      {"CODIGO_MOTIVO", "Código Motivo Devolução"},
      {"PEDIDO_EXPORTACAO", "SEQUENCIAL_PEDIDO_EXPORTACAO"},
      {"PEDIDO_EXPORT_LOCAL", "SEQUENCIAL_PEDIDO_EXPORT_LOCAL"},
      {"ID_DESTINO_RECEPCAO", "ID_DESTINO_RECEPCAO_PRODUTO"},
      {"ID_CATEGORIA_RECEPCAO", "ID_CATEGORIA_RECEPCAO_PRODUTO"},
      {"ANO_ORDEM_COMPRA", "Ano Ordem Compra"},
      {"NUMERO_ORDEM_COMPRA", "Número Ordem Compra"},
      {"NUMERO_NOTA_ENTRADA", "Número Nota Entrada"},
      {"DATA_ENCERRAMENTO", "Data Encerramento"},
      {"USUARIO_ENCERRAMENTO", "Usuário Encerramento"},
      {"DATA_DESFAZ", "Data Desfaz Encerramento"},
      {"USUARIO_DESFAZ", "Usuario Desfaz Encerramento"},
      {"CODIGO_ALMOXARIFADO", "Código Almoxarifado"},
      {"CODIGO_ENTIDADE", "Código Entidade"},
      {"NUMERO_PEDIDO", "Número Pedido"},
  };
  const std::vector<std::string> colunas = {
      "codigo_empresa = :CODIGO_EMPRESA",
      "id_entidade = (SELECT e.id_entidade FROM veska_ven.entidade e WHERE e.codigo_entidade = "
      ":CODIGO_ENTIDADE)",
      "serie = :SERIE",
      "data_recepcao = :DATA_RECEPCAO",
      "tipo_recepcao = :TIPO_RECEPCAO",
      "forma_entrada = :FORMA_ENTRADA",
      "tipo_documento = :TIPO_DOCUMENTO",
      "numero_nota_entrada = :NUMERO_NOTA_ENTRADA",
      "sequencial_nota_entrada = :SEQUENCIAL_NOTA_ENTRADA",
      "numero_romaneio = :NUMERO_ROMANEIO",
      "ano_ordem_compra = :ANO_ORDEM_COMPRA",
      "numero_ordem_compra = :NUMERO_ORDEM_COMPRA",
      "sequencial_pedido = (SELECT p.sequencial_pedido FROM veska_ven.pedido p WHERE p.numero_pedido = "
      ":NUMERO_PEDIDO)",
      "sequencial_pedido_exportacao = :PEDIDO_EXPORTACAO",
      "sequencial_pedido_export_local = :PEDIDO_EXPORT_LOCAL",
      "sequencial_pedido_venda = :SEQUENCIAL_PEDIDO_VENDA",
      "id_ordem_venda = :ID_ORDEM_VENDA",
      "codigo_motivo_devolucao_venda = :CODIGO_MOTIVO",
      "codigo_almoxarifado = :CODIGO_ALMOXARIFADO",
      "id_destino_recepcao_produto = :ID_DESTINO_RECEPCAO",
      "sequencial_transportadora = :SEQUENCIAL_TRANSPORTADORA",
      "placa_veiculo = :PLACA_VEICULO",
      "id_pesagem = :ID_PESAGEM",
      "id_pecuarista = :ID_PECUARISTA",
      "id_destino_abate = :ID_DESTINO_ABATE",
      "certificado_sanitario = :CERTIFICADO_SANITARIO",
      "sequencial_nota_saida = :SEQUENCIAL_NOTA_SAIDA",
      "id_categoria_recepcao_produto = :ID_CATEGORIA_RECEPCAO",
      "observacao = :OBSERVACAO",
      "data_encerramento = :DATA_ENCERRAMENTO",
      "usuario_encerramento = :USUARIO_ENCERRAMENTO",
      "data_desfaz_encerramento = :DATA_DESFAZ",
      "usuario_desfaz_encerramento = :USUARIO_DESFAZ",
  };
  // insert: every column but the end of process and the printed flag, with the creation stamp.
  std::string nomes = "id_recepcao_produto, hora_inicio, usuario_inicio, origem";
  std::string valores = ":ID_RECEPCAO_PRODUTO, SYSDATE, :USUARIO_INICIO, :ORIGEM";
  std::vector<std::string> modify = {"UPDATE /*PRG #314*/ veska_ven.recepcao_produto SET"};
  for (size_t i = 0; i < colunas.size(); ++i) {
    const std::string& c = colunas[i];
    const size_t igual = c.find(" = ");
    nomes += ", " + c.substr(0, igual);
    valores += ", " + c.substr(igual + 3);
    modify.push_back("       " + c + ",");
  }
  modify.push_back("       impresso = :IMPRESSO");
  modify.push_back(" WHERE id_recepcao_produto = :OLD_ID_RECEPCAO_PRODUTO");
  // The row is written only while it still holds what this list read: a save from a copy that
  // another station has changed since (a close, above all) fails instead of undoing that change.
  for (const std::string& c : colunas) {
    const std::string coluna = c.substr(0, c.find(" = "));
    std::string antigo = c.substr(c.find(" = ") + 3);
    if (antigo[0] != ':') antigo = ":" + forms::UpperCase(coluna);  // looked up: the id the list read
    modify.push_back("   AND DECODE(" + coluna + ", :OLD_" + antigo.substr(1) + ", 1, 0) = 1");
  }
  modify.push_back("   AND DECODE(impresso, :OLD_IMPRESSO, 1, 0) = 1");
  upd.ChangedElsewhereMessage = kAlteradoPorOutroUsuario;
  // After an insert or a modify the row is read back: the columns written from a look-up (the
  // entity's id, the order), the creation stamp and whatever the database made of the values are
  // then what the row holds, so the next save compares the row with what it really stored.
  std::vector<std::string> relida = {"SELECT /*PRG #314*/ recepcao_produto.impresso IMPRESSO,",
                                     "       recepcao_produto.usuario_inicio USUARIO_INICIO,",
                                     "       recepcao_produto.origem ORIGEM,"};
  for (const std::string& c : colunas) {
    const std::string coluna = c.substr(0, c.find(" = "));
    std::string campo = c.substr(c.find(" = ") + 3);
    campo = campo[0] == ':' ? campo.substr(1) : forms::UpperCase(coluna);
    for (const auto& [bind, nome] : upd.ParamFields)
      if (bind == campo) campo = nome;
    relida.push_back("       recepcao_produto." + coluna + " \"" + campo + "\",");
  }
  relida.push_back(
      "       TO_CHAR(recepcao_produto.data_encerramento, 'DD/MM/YYYY HH24:MI') data_hora_encerramento,");
  relida.push_back("       TO_CHAR(recepcao_produto.hora_inicio, 'DD/MM/YYYY HH24:MI') data_hora_inicio");
  relida.push_back("  FROM veska_ven.recepcao_produto recepcao_produto");
  relida.push_back(" WHERE recepcao_produto.id_recepcao_produto = :ID_RECEPCAO_PRODUTO");
  upd.RefreshSQL.Assign(relida);
  upd.InsertSQL.Assign(std::vector<std::string>{
      "INSERT /*PRG #314*/ INTO veska_ven.recepcao_produto (" + nomes + ")", "VALUES (" + valores + ")"});
  upd.ModifySQL.Assign(modify);
  upd.DeleteSQL.Assign(
      std::vector<std::string>{"DELETE /*PRG #314*/ FROM veska_ven.recepcao_produto WHERE "
                               "id_recepcao_produto = :OLD_ID_RECEPCAO_PRODUTO"});
}

}  // namespace

bool TDetalheRecepcao::RomaneioExiste(const std::string& chave) {
  double numero = 0;
  if (!forms::TryStrToFloat(forms::Trim(chave), numero)) return false;
  return !recepcao::ValorConsulta(
              "SELECT sequencial_romaneio FROM veska_ven.romaneio WHERE sequencial_romaneio = :chave",
              {{"chave", numero}})
              .IsNull();
}

TServicosRecepcao& ServicosRecepcao() {
  static TServicosRecepcao servicos;
  return servicos;
}

TF_Recepcao_Produto::TF_Recepcao_Produto(QWidget* owner)
    : TCF_Recepcao_Produto(owner),
      Q_Empresa("Q_Empresa"),
      DS_Empresa(this, "DS_Empresa"),
      Q_Parametros("Q_Parametros"),
      Q_NotaEntradaParametro("Q_NotaEntradaParametro") {
  setObjectName(QStringLiteral("F_Recepcao_Produto"));
  SetCaption("Recepção de Produto");
  resize(1100, 620);
  MontaSQL();

  Q_Empresa.DatabaseName = "Data_Base";
  Q_Empresa.SQL.Add("SELECT empresa.codigo_empresa,");
  Q_Empresa.SQL.Add(
      "       '(' || TO_CHAR(empresa.codigo_empresa, 'FM09') || ') ' || empresa.razao_social razao_social");
  Q_Empresa.SQL.Add("  FROM veska_fis.empresa empresa");
  Q_Empresa.SQL.Add(" WHERE veska.permissao_empresa(empresa.codigo_empresa) = 1");
  Q_Empresa.SQL.Add(" ORDER BY empresa.razao_social");
  DS_Empresa.SetDataSet(&Q_Empresa);
  Q_Parametros.DatabaseName = "Data_Base";
  Q_Parametros.SQL.Add("SELECT p.* FROM veska_ven.parametros p WHERE p.codigo_empresa = :codigo_empresa");
  Q_NotaEntradaParametro.DatabaseName = "Data_Base";
  Q_NotaEntradaParametro.SQL.Add("SELECT mascara_numero_documento FROM veska_mat.nota_entrada_parametros");
  Q_NotaEntradaParametro.SQL.Add(" WHERE codigo_empresa = :codigo_empresa");

  MainTable.BeforeOpen = [this](db::TDataSet&) { MainTableBeforeOpen(); };
  MainTable.AfterOpen = [this](db::TDataSet&) { MainTableAfterOpen(); };
  MainTable.AfterInsert = [this](db::TDataSet&) { MainTableAfterInsert(); };
  MainTable.AfterEdit = [this](db::TDataSet&) { MainTableAfterEdit(); };
  MainTable.BeforeDelete = [this](db::TDataSet&) { MainTableBeforeDelete(); };
  MainTable.AfterScroll = [this](db::TDataSet&) { MainTableAfterScroll(); };
  MainTable.BeforePost = [this](db::TDataSet&) { MainTableBeforePost(); };
  MainTable.AfterPost = [this](db::TDataSet&) {
    TF_EntryGrid5::MainTableAfterPost();
    MainTableAfterScroll();
  };
  MainTable.AfterDelete = [this](db::TDataSet&) {
    TF_EntryGrid5::MainTableAfterDelete();
    MainTableAfterScroll();
  };

  B_Localiza->disconnect(this);
  forms::Connect(B_Localiza, &QToolButton::clicked, this, [this] { AtualizaGrid(); });
  forms::Connect(Localiza1, &QAction::triggered, this, [this] { AtualizaGrid(); });
  forms::Connect(DBLookupComboBox1, &QComboBox::activated, this, [this](int) { AtualizaGrid(); });
  for (QCheckBox* c : {cbAbertos, cbEncerrados, CheckBox2})
    forms::Connect(c, &QCheckBox::clicked, this, [this] { AtualizaGrid(); });
  forms::Connect(cbPeriodo, &QCheckBox::clicked, this, [this] { cbPeriodoClick(); });
  forms::Connect(rgTipoRecepcaoItens, &QButtonGroup::idClicked, this,
                 [this](int) { rgTipoRecepcaoPropertiesChange(); });
  forms::Connect(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
  forms::Connect(B_Altera, &QToolButton::clicked, this, [this] { B_AlteraClick(); });
  forms::Connect(B_Exclui, &QToolButton::clicked, this, [this] { B_ExcluiClick(); });
  forms::Connect(B_Encerra, &QToolButton::clicked, this, [this] { B_EncerraClick(); });
  forms::Connect(Encerrar1, &QAction::triggered, this, [this] { B_EncerraClick(); });
  forms::Connect(B_Imprime, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });
  forms::Connect(B_RelDivergencias, &QToolButton::clicked, this, [this] { B_RelDivergenciasClick(); });
  forms::Connect(RelDivergencias1, &QAction::triggered, this, [this] { B_RelDivergenciasClick(); });
  forms::Connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
                 [this](const QModelIndex&) { B_Altera->click(); });
  static const std::pair<const char*, const char*> colunas[] = {
      {"ID_RECEPCAO_PRODUTO", "Código"},
      // Beside the code: a reception waiting for the outside ERP says so where it is seen.
      {"NOTIFICACAO", "Notificação"},
      {"DESC_ORIGEM", "Origem"},
      {"DOCUMENTO", "Documento"},
      {"Série", "Série"},
      {"Código Entidade", "Entidade"},
      {"Nome Entidade", "Nome Entidade"},
      {"Data Recepção", "Data"},
      {"Descrição Tipo Recepção", "Tipo Recepção"},
      {"Descrição Forma Entrada", "Forma Entrada"},
      {"Ordem Compra", "Ordem Compra"},
      {"Número Pedido", "Pedido"},
      {"Código Empresa", "Empresa"},
      {"Data Encerramento", "Data Encerramento"},
      {"Usuário Encerramento", "Usuário Encerramento"},
      {"RAZAO_SOCIAL_TRANSPORTADORA", "Transportadora"},
      {"PLACA_VEICULO", "Placa Veículo"}};
  for (const auto& [campo, titulo] : colunas) DBGrid1->AddColumn(campo, titulo);
  DBGrid1->ColumnByField("Data Recepção")->DisplayFormat = "dd/mm/yyyy";
  DBGrid1->ColumnByField("Data Recepção")->Width = 80;
  DBGrid1->ColumnByField("Data Encerramento")->DisplayFormat = "dd/mm/yyyy hh:nn";
  DBGrid1->ColumnByField("Data Encerramento")->Width = 120;
  DBGrid1->ColumnByField("Descrição Tipo Recepção")->Width = 170;
  DBGrid1->ColumnsChanged();
  DBGrid1->OnTitleClick = [this](dbc::TColumn& c) { CliqueTitulo(c); };
  DBGrid1->ColumnByField("NOTIFICACAO")->Width = 200;
  DBGrid1->OnCellStyle = [](const dbc::RowView& row, const dbc::TColumn&, dbc::CellStyle& style) {
    if (!row.Value("NOTIFICACAO").IsNull()) {
      // A reception whose notification has no outcome yet stands out whatever its state.
      style.Foreground = CorPendente();
      return;
    }
    if (auto cor =
            CorDaLinha(row.Value("Data Encerramento"), row.Value("data_fim_processo"), row.Value("IMPRESSO")))
      style.Foreground = *cor;
  };
  TimerNotificacoes = new QTimer(this);
  TimerNotificacoes->setObjectName(QStringLiteral("TimerNotificacoes"));
  TimerNotificacoes->setInterval(5000);
  forms::Connect(TimerNotificacoes, &QTimer::timeout, this, [this] {
    if (!recepcao::GravaNotificacoesDevidas(recepcao::TEsperaBanco::Nenhuma)) return;
    if (!MainTable.Active() || MainTable.State() != db::TDataSetState::dsBrowse) return;
    const db::Variant id = MainTable.IsEmpty() ? db::Variant() : Campo("ID_RECEPCAO_PRODUTO").Value();
    MainTable.Close();
    MainTable.Open();
    if (!id.IsNull()) MainTable.Locate("ID_RECEPCAO_PRODUTO", id);
    AtualizaNotificacoesPendentes();
  });
  TimerNotificacoes->start();
  OnShow = [this] { FormShow(); };
  OnClose = [this](forms::TCloseAction& action) { FormClose(action); };
  FormCreate();
}

TF_Recepcao_Produto::~TF_Recepcao_Produto() {
  MainTable.BeforeOpen = nullptr;
  MainTable.AfterScroll = nullptr;
  MainTable.BeforePost = nullptr;
  MainTable.BeforeDelete = nullptr;
  MainTable.Close();
  detalhe_.reset();
  retornoEstoque_.reset();
}

void TF_Recepcao_Produto::MontaSQL() {
  MainTable.SQL.Assign(ConsultaRecepcoes());
  MontaAtualizacao(UPD_MainTable);
}

void TF_Recepcao_Produto::FormCreate() {
  F_Recepcao_Produto_Placa = std::make_unique<TF_Recepcao_Produto_Placa>(this);
  if (auto& fabrica = ServicosRecepcao().Detalhe) {
    detalhe_ = fabrica(*this, recepcao::JanelaDetalhe::Produto);
    retornoEstoque_ = fabrica(*this, recepcao::JanelaDetalhe::RetornoEstoque);
  }
}

void TF_Recepcao_Produto::FormClose(forms::TCloseAction& Action) {
  (void)Action;
  // What the outside ERP answered and this station could not write yet is written before the
  // list goes (or the operator is told what is still owed).
  recepcao::GravaNotificacoesDevidasAoSair();
  // A closed list is never shown again (modal: freed; modeless: hidden until LibExit).
  F_Recepcao_Produto_Placa.reset();
  detalhe_.reset();
  retornoEstoque_.reset();
  TF_EntryGrid5::FormClose();
}

int TF_Recepcao_Produto::Empresa() const {
  if (Q_Empresa.Active() && !Q_Empresa.IsEmpty())
    return static_cast<int>(Q_Empresa.FieldByName("CODIGO_EMPRESA").AsInteger());
  return 0;
}

const TipoRecepcao& TF_Recepcao_Produto::TipoSelecionado() const {
  const TipoRecepcao* t = recepcao::TipoPorPosicao(TipoRecepcaoItemIndex());
  return t ? *t : recepcao::TiposRecepcao().front();
}

void TF_Recepcao_Produto::ReabreParametros() {
  Q_Parametros.Close();
  Q_Parametros.ParamByName("codigo_empresa").SetAsInteger(Empresa());
  Q_Parametros.Open();
}

void TF_Recepcao_Produto::FormShow() {
  // 1. The companies; the box shows the current company.
  Q_Empresa.Close();
  Q_Empresa.Open();
  DBLookupComboBox1->clear();
  for (Q_Empresa.First(); !Q_Empresa.Eof(); Q_Empresa.Next())
    DBLookupComboBox1->addItem(
        QString::fromStdString(Q_Empresa.FieldByName("RAZAO_SOCIAL").AsString()),
        QVariant::fromValue<qlonglong>(Q_Empresa.FieldByName("CODIGO_EMPRESA").AsInteger()));
  const int atual = EmpresaAtual();
  Q_Empresa.Locate("CODIGO_EMPRESA", db::Variant(int64_t{atual}));
  DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(QVariant::fromValue<qlonglong>(atual)));
  // 2. Inherited: permissions and the list.
  TF_EntryGrid5::FormShow();
  // 3. to 10.
  codigoPaisEmpresa = LeConfiguracao("CODIGO_PAIS_EMPRESA");
  Q_NotaEntradaParametro.Close();
  Q_NotaEntradaParametro.ParamByName("codigo_empresa").SetAsInteger(Empresa());
  Q_NotaEntradaParametro.Open();
  MainTableAfterScroll();
  controle = 0;
  VERSAO_CONTROLE_ESTOQUE = static_cast<int>(LeConfiguracao("VERSAO_CONTROLE_ESTOQUE").AsInteger());
  const db::Variant imprime = recepcao::ValorConsulta(
      "SELECT NVL(imprime_recepcao_produto, 0) FROM veska_rh.funcionario WHERE UPPER(username) = USER", {});
  V_IMPRIME_RECEPCAO_PRODUTO = imprime.IsNull() ? 0 : imprime.AsFloat();
  if (V_IMPRIME_RECEPCAO_PRODUTO == 0) B_Imprime->setEnabled(false);
  ReabreParametros();
  vDevolucaoSaidaBoletim = LeConfiguracao("devolucao_saida_boletim").AsInteger() == 1;
  AtualizaNotificacoesPendentes();
}

void TF_Recepcao_Produto::AtualizaNotificacoesPendentes() {
  std::vector<std::pair<double, std::string>> pendentes;
  try {
    pendentes = recepcao::RecepcoesPendentes(Empresa());
  } catch (const std::exception&) {
    // A busy database: the line keeps what it said until the next refresh.
    return;
  }
  if (pendentes.empty()) {
    lblNotificacoesPendentes->clear();
    return;
  }
  std::string ids;
  for (const auto& [id, tipo] : pendentes) {
    ids += (ids.empty() ? "" : ", ") + forms::FloatToStr(id);
    const TipoRecepcao* t = recepcao::TipoPorCodigo(tipo);
    if (t && t->codigo != TipoSelecionado().codigo) ids += std::string(" (") + t->legenda + ")";
  }
  const size_t n = pendentes.size();
  lblNotificacoesPendentes->setText(QString::fromStdString(
      (n == 1 ? std::string("1 recepção aguarda") : std::to_string(n) + " recepções aguardam") +
      " a resposta do ERP externo (em laranja na lista): " + ids +
      ". Nenhuma caixa entra nelas até isso ser "
      "resolvido: selecione a recepção e clique em \"" +
      recepcao::kBotaoReenvio + "\"."));
}

void TF_Recepcao_Produto::AtualizaGrid() {
  // The company box's choice positions the company query.
  const QVariant escolhida = DBLookupComboBox1->currentData();
  if (escolhida.isValid()) Q_Empresa.Locate("CODIGO_EMPRESA", db::Variant(int64_t{escolhida.toLongLong()}));
  Q_NotaEntradaParametro.Close();
  Q_NotaEntradaParametro.ParamByName("codigo_empresa").SetAsInteger(Empresa());
  Q_NotaEntradaParametro.Open();
  // The row the operator chose stays current when the refresh still lists it.
  const bool linha =
      MainTable.Active() && !MainTable.IsEmpty() && MainTable.State() == db::TDataSetState::dsBrowse;
  const db::Variant id = linha ? Campo("ID_RECEPCAO_PRODUTO").Value() : db::Variant();
  MainTable.Close();
  MainTable.Open();
  if (!id.IsNull()) MainTable.Locate("ID_RECEPCAO_PRODUTO", id);
  ReabreParametros();
  AtualizaNotificacoesPendentes();
}

void TF_Recepcao_Produto::cbPeriodoClick() {
  const bool periodo = cbPeriodo->isChecked();
  cxDateEdit1->setEnabled(periodo);
  cxDateEdit2->setEnabled(periodo);
  SetData(cxDateEdit1, std::nullopt);
  SetData(cxDateEdit2, std::nullopt);
}

void TF_Recepcao_Produto::rgTipoRecepcaoPropertiesChange() {
  B_Localiza->click();
}

void TF_Recepcao_Produto::MainTableBeforeOpen() {
  db::TParam& inicial = MainTable.ParamByName("data_inicial");
  db::TParam& final_ = MainTable.ParamByName("data_final");
  if (inicial.IsNull()) inicial.SetAsDateTime(forms::Date());
  if (final_.IsNull()) final_.SetAsDateTime(forms::Date());
  if (controle != 0) return;
  MainTable.ParamByName("codigo_empresa").SetAsInteger(Empresa());
  MainTable.ParamByName("abertos").SetAsInteger(cbAbertos->isChecked() ? 1 : 0);
  MainTable.ParamByName("encerrados").SetAsInteger(cbEncerrados->isChecked() ? 1 : 0);
  MainTable.ParamByName("finalizados").SetAsInteger(CheckBox2->isChecked() ? 1 : 0);
  MainTable.ParamByName("periodo").SetAsInteger(cbPeriodo->isChecked() ? 1 : 0);
  MainTable.ParamByName("TIPO_RECEPCAO").SetAsString(std::string(1, TipoSelecionado().codigo));
  if (cbPeriodo->isChecked()) {
    // A cleared editor leaves no period bound (nothing lies between no dates).
    const auto de = DataDe(cxDateEdit1), ate = DataDe(cxDateEdit2);
    de ? inicial.SetAsDateTime(*de) : inicial.Clear();
    ate ? final_.SetAsDateTime(*ate) : final_.Clear();
  }
  MainTable.ParamByName("CHAVE").SetAsInteger(0);
}

void TF_Recepcao_Produto::MainTableAfterOpen() {
  TF_EntryGrid5::MainTableAfterOpen();
  Imprime2->setEnabled(false);
  if (codigoPaisEmpresa.IsNull() || codigoPaisEmpresa.AsInteger() != 5860) return;
  if (!Q_NotaEntradaParametro.Active() || Q_NotaEntradaParametro.IsEmpty()) return;
  const std::string mascara = Q_NotaEntradaParametro.FieldByName("mascara_numero_documento").AsString();
  db::TField& nota = Campo("Número Nota Entrada");
  nota.DisplayFormat = mascara;
  nota.EditFormat = mascara;
  Campo("DOCUMENTO").DisplayFormat = mascara;
}

void TF_Recepcao_Produto::AtualizaBotoesEncerra() {
  const bool linhas = MainTable.Active() && !MainTable.IsEmpty();
  B_Encerra->setEnabled(linhas);
  bool encerrada = false;
  if (linhas && !Campo("NOTIFICACAO").IsNull()) {
    // Waiting for the outside ERP: the button resends the notification (or says it is running).
    encerrada = !Campo("Data Encerramento").IsNull();
    B_Encerra->setText(QString::fromUtf8(recepcao::kLegendaReenvio));
    Encerrar1->setText(QString::fromUtf8(recepcao::kBotaoReenvio));
  } else if (linhas && !Campo("Data Encerramento").IsNull()) {
    encerrada = true;
    B_Encerra->setText(QStringLiteral("Desfaz En&cerrar"));
    Encerrar1->setText(QStringLiteral("Desfaz Encerrar"));
    B_Encerra->setEnabled(Campo("data_fim_processo").IsNull());
  } else {
    B_Encerra->setText(QStringLiteral("En&cerrar"));
    Encerrar1->setText(QStringLiteral("Encerrar"));
  }
  Encerrar1->setEnabled(B_Encerra->isEnabled());
  B_Imprime->setEnabled(linhas && encerrada && V_IMPRIME_RECEPCAO_PRODUTO != 0);
  Imprime2->setEnabled(false);
}

void TF_Recepcao_Produto::MainTableAfterScroll() {
  AtualizaBotoesEncerra();
}

void TF_Recepcao_Produto::MainTableAfterInsert() {
  const TipoRecepcao& tipo = TipoSelecionado();
  Campo("ID_RECEPCAO_PRODUTO").SetAsFloat(ProximoSequencial("veska_ven.SQ_RECEPCAO_PRODUTO"));
  Campo("Data Recepção").SetAsDateTime(forms::DateOf(DataHoraServidor()));
  Campo("Tipo Recepção").SetAsString(std::string(1, tipo.codigo));
  Campo("Descrição Tipo Recepção").SetAsString(tipo.legenda);
  Campo("Forma Entrada").SetAsString(std::string(1, recepcao::kFormaEntradaInicial));
  Campo("IMPRESSO").SetAsInteger(0);
  Campo("ORIGEM").SetAsString(std::string(1, recepcao::kOrigemManual));
  Campo("Código Empresa").SetAsInteger(Empresa());
  Campo("USUARIO_INICIO").SetAsString(UsuarioBanco());
  Campo("TIPO_DOCUMENTO").SetValue(LeConfiguracao("tipo_documento_recepcao"));
  if (detalhe_) detalhe_->HabilitaDataRecepcao(true);
  Encerrou = false;
}

void TF_Recepcao_Produto::MainTableAfterEdit() {
  if (detalhe_) detalhe_->HabilitaDataRecepcao(false);
}

TDetalheRecepcao* TF_Recepcao_Produto::DetalheDoTipo(const TipoRecepcao& tipo) const {
  if (tipo.janela == recepcao::JanelaDetalhe::RetornoEstoque) return retornoEstoque_.get();
  return detalhe_.get();
}

void TF_Recepcao_Produto::Abre(TDetalheRecepcao* janela, ModoDetalhe modo) {
  struct Fim {
    TF_Recepcao_Produto* w;
    ~Fim() { w->salvando_ = nullptr; }
  } fim{this};
  salvando_ = janela;
  TF_DetailGrid5& editor = janela->Editor();
  switch (modo) {
    case ModoDetalhe::Novo:
      editor.NovoRegistro(MainTable);
      break;
    case ModoDetalhe::Altera:
      editor.AlteraRegistro(MainTable);
      break;
    case ModoDetalhe::Consulta:
      editor.ConsultaRegistro(MainTable);
      break;
    case ModoDetalhe::Exclui:
      break;
  }
}

void TF_Recepcao_Produto::B_NovoClick() {
  const TipoRecepcao& tipo = TipoSelecionado();
  TDetalheRecepcao* janela = DetalheDoTipo(tipo);
  if (!janela) throw forms::Exception("Janela de detalhe da recepção indisponível.");
  janela->Prepara(ModoDetalhe::Novo, true);
  Abre(janela, ModoDetalhe::Novo);
}

bool TF_Recepcao_Produto::Login(const std::string& direito) {
  auto login = std::make_unique<TF_Login>(this, this);
  // The user box stays open: any user with the right (a supervisor) may release the change.
  login->Direito = direito;
  login->ShowModal();
  return vLoginConectou;
}

void TF_Recepcao_Produto::B_AlteraClick() {
  TF_EntryGrid5::B_AlteraClick();
  if (!MainTable.Active() || MainTable.IsEmpty()) return;
  Encerrou = !recepcao::ValorConsulta(
                  "SELECT data_encerramento FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id",
                  {{"id", Campo("ID_RECEPCAO_PRODUTO").Value()}})
                  .IsNull();
  const TipoRecepcao& tipo = TipoSelecionado();
  TDetalheRecepcao* janela = DetalheDoTipo(tipo);
  if (!janela) throw forms::Exception("Janela de detalhe da recepção indisponível.");
  if (Encerrou) {
    janela->Prepara(ModoDetalhe::Consulta, false);
    SetActiveControl(nullptr);
    forms::Application::MessageBox(
        std::string("Recepção Encerrada !!!") + kLinha + "Será possível somente visualizar os dados.",
        ".:: Informação ::.", forms::MB_OK | forms::MB_ICONINFORMATION);
    Abre(janela, ModoDetalhe::Consulta);
    return;
  }
  const std::string forma = forms::UpperCase(Campo("Forma Entrada").AsString());
  const bool retorno = tipo.janela == recepcao::JanelaDetalhe::RetornoEstoque;
  if (!retorno && (forma == "L" || forma == "B")) {
    janela->Prepara(ModoDetalhe::Altera, !tipo.rastreado);
    Abre(janela, ModoDetalhe::Altera);
    return;
  }
  // The release lasts for this one change.
  struct Libera {
    TF_Recepcao_Produto* w;
    ~Libera() { w->vLoginConectou = false; }
  } libera{this};
  if (!Login(retorno ? std::string() : std::string(kDireitoPesoManual))) {
    forms::MessageDlg("Usuário sem permissão para esta Operação! ", forms::mtError, {forms::mbOK});
    return;
  }
  janela->Prepara(ModoDetalhe::Altera, true);
  Abre(janela, ModoDetalhe::Altera);
}

void TF_Recepcao_Produto::B_ExcluiClick() {
  TF_EntryGrid5::B_ExcluiClick();
  if (!MainTable.Active() || MainTable.IsEmpty()) return;
  TDetalheRecepcao* janela = detalhe_.get();
  if (!janela) throw forms::Exception("Janela de detalhe da recepção indisponível.");
  janela->Prepara(ModoDetalhe::Exclui, false);
  janela->Editor().ExcluiRegistro(MainTable, true, 0);
}

void TF_Recepcao_Produto::MainTableBeforeDelete() {
  if (!Campo("Data Encerramento").IsNull())
    Recusa("Não é permitido excluir uma recepção já encerrada!", forms::mtError);
  // The list may be stale: the close state and the items are read again by id.
  const db::Variant id = Campo("ID_RECEPCAO_PRODUTO").Value();
  if (!recepcao::ValorConsulta(
           "SELECT data_encerramento FROM veska_ven.recepcao_produto WHERE id_recepcao_produto = :id",
           {{"id", id}})
           .IsNull())
    Recusa("Não é permitido excluir uma recepção já encerrada!", forms::mtError);
  if (recepcao::ValorConsulta(
          "SELECT COUNT(*) FROM veska_ven.item_recepcao_produto WHERE id_recepcao_produto = :id",
          {{"id", id}})
          .AsInteger() > 0)
    Recusa("Não é permitido excluir uma recepção que possui itens!", forms::mtError);
  if (auto pendente = recepcao::NotificacaoPendente(id))
    Recusa(recepcao::TextoNotificacaoPendente(*pendente), forms::mtWarning);
}

// Unless another routine is installed, the list runs the close and the reports of this library.
void TF_Recepcao_Produto::B_EncerraClick() {
  if (auto& encerrar = ServicosRecepcao().Encerrar)
    encerrar(*this);
  else
    recepcao::EncerraRecepcao(*this);
}

void TF_Recepcao_Produto::B_ImprimeClick() {
  if (auto& imprimir = ServicosRecepcao().Imprimir)
    imprimir(*this);
  else
    recepcao::ImprimeRecepcao(*this);
}

void TF_Recepcao_Produto::B_RelDivergenciasClick() {
  if (auto& relatorio = ServicosRecepcao().RelatorioDivergencia)
    relatorio(*this);
  else
    recepcao::RelatorioDivergencia(*this);
}

QColor TF_Recepcao_Produto::CorPendente() {
  return QColor(200, 90, 0);  // orange: waiting for the outside ERP
}

std::optional<QColor> TF_Recepcao_Produto::CorDaLinha(const db::Variant& dataEncerramento,
                                                      const db::Variant& dataFimProcesso,
                                                      const db::Variant& impresso) {
  switch (recepcao::EstadoDe(!dataEncerramento.IsNull(), !dataFimProcesso.IsNull())) {
    case recepcao::EstadoRecepcao::Aberta:
      return QColor(Qt::blue);
    case recepcao::EstadoRecepcao::Finalizada:
      return QColor(Qt::darkGreen);
    case recepcao::EstadoRecepcao::Encerrada:
      if (!impresso.IsNull() && impresso.AsInteger() == 0) return QColor(Qt::black);
      if (!impresso.IsNull() && impresso.AsInteger() == 1) return QColor(Qt::darkGreen);
      return std::nullopt;
  }
  return std::nullopt;
}

void TF_Recepcao_Produto::MainTableBeforePost() {
  // While the reception's notification is pending its header is not saved either: the outside
  // ERP is being told the reception as it stands.
  if (MainTable.State() == db::TDataSetState::dsEdit)
    if (auto pendente = recepcao::NotificacaoPendente(Campo("ID_RECEPCAO_PRODUTO").Value()))
      Recusa(recepcao::TextoNotificacaoPendente(*pendente), forms::mtWarning);
  ChecagemAntesPost(salvando_);
}

void TF_Recepcao_Produto::ChecagemAntesPost(TDetalheRecepcao* janela) {
  const bool novo = MainTable.State() == db::TDataSetState::dsInsert;
  const auto mudou = [&](const char* nome) { return Mudou(Campo(nome)); };
  const std::string tipo = Campo("Tipo Recepção").AsString();
  const TipoRecepcao* infoTipo = recepcao::TipoPorCodigo(tipo);
  const TipoRecepcao& regras = recepcao::RegrasTipo(tipo);

  // 1. The category id from its code.
  if (!recepcao::CampoVazio(Campo("CODIGO_CATEGORIA"))) {
    const db::Variant id = BuscaCampo("veska_ven.categoria_recepcao_produto", "id_categoria_recepcao_produto",
                                      "codigo_categoria", "", Campo("CODIGO_CATEGORIA").Value());
    if (!id.IsNull()) Campo("ID_CATEGORIA_RECEPCAO_PRODUTO").SetValue(id);
  }
  // The invoice key of the invoice typed or looked up in the header (its number, series and the
  // entity's supplier codes, else its customer code, as the header's lookup offers it), which
  // the divergence report joins on; a return to stock names an outgoing invoice there.
  if (!regras.notaDeSaida &&
      (novo || mudou("Número Nota Entrada") || mudou("Série") || mudou("Código Entidade"))) {
    db::Variant chave;
    if (!recepcao::CampoVazio(Campo("Número Nota Entrada")))
      chave =
          recepcao::ValorConsulta("SELECT MIN(n.sequencial_nota_entrada) " + recepcao::NotasDaEntidadeSQL() +
                                      " AND n.nota_entrada = :nota AND NVL(n.serie, ' ') = NVL(:serie, ' ')"
                                      " AND NVL(n.codigo_empresa, :empresa) = :empresa",
                                  {{"nota", Campo("Número Nota Entrada").Value()},
                                   {"serie", Campo("Série").Value()},
                                   {"entidade", Campo("Código Entidade").Value()},
                                   {"empresa", Campo("Código Empresa").Value()}});
    Campo("SEQUENCIAL_NOTA_ENTRADA").SetValue(chave);
  }
  // 2. Labels before post.
  if (infoTipo) Campo("Descrição Tipo Recepção").SetAsString(infoTipo->rotuloAntesPost);
  if (auto rotulo = recepcao::RotuloFormaEntradaAntesPost(Campo("Forma Entrada").AsString()))
    Campo("Descrição Forma Entrada").SetAsString(*rotulo);
  // 3. Returns go through the return bulletin.
  if (regras.devolucaoPeloBoletim && vDevolucaoSaidaBoletim)
    Recusa(
        "Não é possível efetuar a Devolução por este programa. Utilize o Boletim de Ocorrência de "
        "Devoluções!",
        forms::mtWarning);
  // 4. Traced-product receptions are not made here.
  if (regras.rastreado &&
      (novo || !recepcao::RegrasTipo(Campo("Tipo Recepção").OldValue().AsString()).rastreado))
    Recusa("Não é possível informar uma Recepção de Rastreados! Utilize o Cadastro de Recepção Produto.",
           forms::mtWarning);
  // 5.
  Campo("Ordem Compra")
      .SetAsString(Campo("Ano Ordem Compra").AsString() + "-" + Campo("Número Ordem Compra").AsString());
  // 6. A closed reception changes only by its undo.
  if (!novo && !Campo("Data Encerramento").OldValue().IsNull() && !Campo("Data Encerramento").IsNull())
    Recusa("Não é permitido alterar uma recepção já encerrada!", forms::mtError);
  // 7. to 10. Required fields.
  if (recepcao::CampoVazio(Campo("Código Entidade")))
    Recusa("O campo entidade é obrigatório. Verifique!", forms::mtError);
  if (janela && janela->ObrigatorioOC() == 1 && !regras.semOrdemCompra &&
      recepcao::CampoVazio(Campo("Ano Ordem Compra")) && recepcao::CampoVazio(Campo("Número Ordem Compra")))
    Recusa("A ordem de compra é campo obrigatório. Verifique!", forms::mtError);
  if (Campo("Data Recepção").IsNull())
    Recusa("O campo Data Recepção é obrigatório. Verifique!", forms::mtError);
  std::optional<bool> temItens = janela ? janela->TemItens() : std::nullopt;
  if (!temItens)
    temItens = recepcao::ValorConsulta(
                   "SELECT COUNT(*) FROM veska_ven.item_recepcao_produto WHERE id_recepcao_produto = :id",
                   {{"id", Campo("ID_RECEPCAO_PRODUTO").Value()}})
                   .AsInteger() > 0;
  if (*temItens && !regras.semAlmoxarifado && recepcao::CampoVazio(Campo("Código Almoxarifado")))
    Recusa("O campo Almoxarifado é obrigatório. Verifique!", forms::mtError);
  // 11. and 12. The document.
  const std::string documento = Campo("TIPO_DOCUMENTO").AsString();
  ChecaDocumento(janela, regras);
  // 13.
  if (regras.notaDeSaida) ChecaCaixasNotaSaida();
  // 14. and 15.
  if (!regras.semPlacaTransportadora) ChecaPesagemETransportadora(novo || mudou("ID_PESAGEM"));
  // 16. The transferred document in the expected-box lists.
  if (regras.documentoNaConsistencia && Q_Parametros.Active() && !Q_Parametros.IsEmpty() &&
      Q_Parametros.FieldByName("VALIDA_DOC_REC_TRANSF_PRODUTO").AsInteger() == 1)
    consistencia(Campo("NUMERO_ROMANEIO").AsFloat(), Campo("Número Nota Entrada").AsFloat(),
                 Campo("Código Empresa").AsFloat(), Campo("Código Entidade").AsFloat(),
                 Campo("Série").AsString(), documento);
  // 17.
  ChecaEntidadesAtivas();
  // 18. The warehouse of the saving window; the alert stops the save.
  if (janela && janela->AlmoxarifadoPodeReceberFoco() && recepcao::CampoVazio(Campo("Código Almoxarifado"))) {
    ExibirMensagemExpedicao("Atenção! Informe o Almoxarifado!", 22);
    janela->FocaAlmoxarifado();
    forms::Abort();
  }
  // 19.
  if (regras.documentoNaConsistencia &&
      (novo || mudou("Código Entidade") || mudou("Número Nota Entrada") || mudou("Série")))
    ChecaNotaNaConsistencia();
}

// 11. A triangular transfer by another document needs its local export order; 12. the document.
void TF_Recepcao_Produto::ChecaDocumento(TDetalheRecepcao* janela, const TipoRecepcao& regras) {
  bool verificaDocumento = true;
  const std::string documento = Campo("TIPO_DOCUMENTO").AsString();
  if (regras.pedidoLocalExportacao && documento != "N") {
    const db::Variant pedido = BuscaCampo("veska_ven.pedido", "sequencial_pedido", "sequencial_pedido", "",
                                          Campo("SEQUENCIAL_PEDIDO_EXPORT_LOCAL").Value());
    if (pedido.IsNull() || Campo("SEQUENCIAL_PEDIDO_EXPORT_LOCAL").IsNull()) {
      if (janela && janela->PedidoLocalPodeReceberFoco()) janela->FocaPedidoLocal();
      RecusaAdvertencia("Pedido Exportação Local informado não encontrado!");
    }
    verificaDocumento = false;
  }
  if (verificaDocumento) {
    if (documento == "R") {
      if (recepcao::CampoVazio(Campo("NUMERO_ROMANEIO")))
        Recusa("É necessário informar o número do documento! ", forms::mtError);
      const std::string chave = Campo("NUMERO_ROMANEIO").AsString();
      const bool existe = janela ? janela->ExisteRomaneio(chave) : TDetalheRecepcao::RomaneioExiste(chave);
      if (!existe)
        RecusaAdvertencia("O documento(Romaneio " + chave + ") informado não existe! " + kLinha +
                          "É obrigatório informar o documento!");
    } else if (documento == "N") {
      if (recepcao::CampoVazio(Campo("Número Nota Entrada")))
        Recusa("É necessário informar o número do documento! ", forms::mtError);
      validarNotaEntrada();
    }
  }
}

// 13. Return to stock: the boxes of the cancelled invoice must be free.
void TF_Recepcao_Produto::ChecaCaixasNotaSaida() {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT l.id_tabela_pcp, r.numero_nota_entrada",
      "  FROM veska_mat.nota_saida n, veska_ven.item_pedido ip, veska_ven.item_pedido_lote ipl,",
      "       veska_pcp.lote_entrada l, veska_fin.cliente c, veska_ven.entidade e,",
      "       veska_ven.item_recepcao_produto ir, veska_ven.recepcao_produto r",
      " WHERE n.nota_saida = :nota_saida", "   AND n.serie = :serie",
      "   AND ip.sequencial_pedido = n.sequencial_pedido",
      "   AND ipl.sequencial_item_pedido = ip.sequencial_item_pedido",
      "   AND l.id_item_pedido_lote = ipl.id_item_pedido_lote", "   AND l.liberado = 0",
      "   AND c.codigo_cliente = n.codigo_cliente", "   AND e.codigo_entidade = c.codigo_cliente",
      "   AND e.codigo_entidade = :codigo_entidade",
      "   AND ir.id_item_recepcao_produto(+) = l.id_item_recepcao_produto",
      "   AND r.id_recepcao_produto(+) = ir.id_recepcao_produto"});
  q.ParamByName("nota_saida").SetValue(Campo("Número Nota Entrada").Value());
  q.ParamByName("serie").SetValue(Campo("Série").Value());
  q.ParamByName("codigo_entidade").SetValue(Campo("Código Entidade").Value());
  q.Open();
  if (!q.IsEmpty()) {
    if (q.Fields(0).IsNull())
      RecusaAdvertencia("Operação não permitida! É necessário primeiro encerrar a Nota de Entrada " +
                        q.Fields(1).AsString() + " Por favor, verifique!");
    RecusaAdvertencia("Operação não permitida! É necessário primeiro encerrar a OP " +
                      q.Fields(0).AsString() + " Por favor, verifique!");
  }
}

// 14. The truck weighing gives the plate; 15. the carrier.
void TF_Recepcao_Produto::ChecaPesagemETransportadora(bool pesagemNovaOuMudada) {
  // 14. The truck weighing gives the plate.
  if (Q_Parametros.Active() && !Q_Parametros.IsEmpty() &&
      Q_Parametros.FieldByName("SOLICITA_PLACA_RECEPCAO").AsInteger() == 1) {
    if (!AcimaDeZero(Campo("ID_PESAGEM"))) {
      Campo("PLACA_VEICULO").Clear();
      Recusa(std::string("ATENÇÃO! É necessário informar a Pesagem Balanção, pois o Parâmetro ") + "\"" +
                 "Solicita Placa do Caminhão" + "\"" + " está marcado. Por favor verifique.",
             forms::mtWarning);
    }
    // The three-day window (today included) applies when the weighing is set or changed; a
    // reception keeps its weighing at a later close or undo.
    std::string sql =
        "SELECT P.PLACA FROM VESKA_PEC.PESAGEM P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND P.ID_PESAGEM = "
        ":ID_PESAGEM";
    if (pesagemNovaOuMudada)
      sql += " AND P.DATA_CRIACAO >= TRUNC(SYSDATE) - 3 AND P.DATA_CRIACAO < TRUNC(SYSDATE) + 1";
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Add(sql);
    q.ParamByName("CODIGO_EMPRESA").SetValue(Campo("Código Empresa").Value());
    q.ParamByName("ID_PESAGEM").SetValue(Campo("ID_PESAGEM").Value());
    q.Open();
    if (q.IsEmpty()) Recusa("ATENÇÃO! Pesagem Balanção não localizada. Por favor verifique.", forms::mtError);
    Campo("PLACA_VEICULO").SetValue(q.FieldByName("PLACA").Value());
  }
  // 15. The carrier.
  if (Q_Parametros.Active() && !Q_Parametros.IsEmpty() &&
      Q_Parametros.FieldByName("OBRIG_INF_TRANSP_RECEPCAO").AsInteger() == 1) {
    if (!AcimaDeZero(Campo("SEQUENCIAL_TRANSPORTADORA")))
      Recusa("ATENÇÃO. É Obrigatório informar a Transportadora. Por favor verifique.", forms::mtWarning);
    const db::Variant razao =
        BuscaCampo("veska_ven.transportadora", "razao_social", "sequencial_transportadora", "",
                   Campo("SEQUENCIAL_TRANSPORTADORA").Value());
    if (razao.IsNull() || forms::Trim(razao.AsString()).empty())
      Recusa("ATENÇÃO! Transportadora inválida. Por favor verifique.", forms::mtWarning);
  }
}

// 17. Active entities.
void TF_Recepcao_Produto::ChecaEntidadesAtivas() {
  const auto ativa = [](const db::Variant& id) { return !id.IsNull() && EntidadeAtiva(id.AsFloat()) == 1; };
  if (!Campo("Código Entidade").IsNull() && Campo("Código Entidade").AsFloat() != 0 &&
      !ativa(IdEntidade(Campo("Código Entidade").Value())))
    Recusa("Atenção! Essa Entidade encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
           forms::mtError);
  if (!Campo("SEQUENCIAL_TRANSPORTADORA").IsNull() && Campo("SEQUENCIAL_TRANSPORTADORA").AsFloat() != 0 &&
      !ativa(BuscaCampo("veska_ven.transportadora", "id_entidade", "sequencial_transportadora", "",
                        Campo("SEQUENCIAL_TRANSPORTADORA").Value())))
    Recusa(
        "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
        forms::mtError);
  if (!Campo("CODIGO_PECUARISTA").IsNull() && Campo("CODIGO_PECUARISTA").AsFloat() != 0 &&
      !ativa(IdEntidade(Campo("CODIGO_PECUARISTA").Value())))
    Recusa("Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
           forms::mtError);
}

// 19. The invoice of a transfer (new or changed) in the expected-box lists.
void TF_Recepcao_Produto::ChecaNotaNaConsistencia() {
  if (AcimaDeZero(Campo("Código Entidade")) && AcimaDeZero(Campo("Número Nota Entrada")) &&
      forms::UpperCase(Campo("Forma Entrada").AsString()) != "B" && VERSAO_CONTROLE_ESTOQUE == 2) {
    const db::Variant achou = recepcao::ValorConsulta(
        "SELECT COUNT(*) FROM ("
        " SELECT 1 FROM veska_ven.consistencia_item_recepcao c, veska_fis.empresa e, veska_fin.cliente cl"
        "  WHERE c.numero_documento = :numero AND c.serie = :serie AND c.id_item_recepcao_produto IS NULL"
        "    AND e.codigo_empresa = c.codigo_empresa_origem AND cl.cgc = e.cgc AND cl.codigo_cliente = "
        ":entidade"
        " UNION ALL"
        " SELECT 1 FROM veska_ven.importacao_produto_item i WHERE i.numero_documento = :numero AND i.serie = "
        ":serie)",
        {{"numero", Campo("Número Nota Entrada").Value()},
         {"serie", Campo("Série").Value()},
         {"entidade", Campo("Código Entidade").Value()}});
    if (achou.AsInteger() == 0)
      Recusa(
          "Documento Inválido! Nota de Entrada não localizada na Consistência de Entrada para a Entidade "
          "Informada. Por favor verifique.",
          forms::mtWarning);
  }
}

void TF_Recepcao_Produto::validarNotaEntrada() {
  if (recepcao::RegrasTipo(Campo("Tipo Recepção").AsString()).notaDeSaida) return;
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT n.situacao, n.data_entrada, n.nota_entrada",
      "  FROM veska_mat.nota_entrada n, veska_mat.nota_entrada_parametros p, "
      "veska_mat.categoria_nota_entrada c",
      " WHERE p.codigo_empresa = n.codigo_empresa", "   AND p.recepcao_fisica = 'O'",
      "   AND c.codigo_categoria = n.codigo_categoria", "   AND c.possui_recepcao_fisica = 1",
      "   AND n.nota_entrada = :nota_entrada", "   AND n.serie = :serie",
      "   AND nvl(n.codigo_fornecedor,n.codigo_cliente) = :codigo_entidade"});
  q.ParamByName("nota_entrada").SetValue(Campo("Número Nota Entrada").Value());
  q.ParamByName("serie").SetValue(Campo("Série").Value());
  q.ParamByName("codigo_entidade").SetValue(Campo("Código Entidade").Value());
  q.Open();
  if (q.IsEmpty()) return;
  if (q.FieldByName("situacao").AsString() == "F")
    Recusa("Documento Inválido! Nota Entrada informada já está Fechada! Verifique!", forms::mtWarning);
  // Dates compare by day: the time of day of either stamp does not count.
  const db::TField& entrada = q.FieldByName("data_entrada");
  const db::TField& recepcao = Campo("Data Recepção");
  const bool diferente =
      entrada.IsNull() != recepcao.IsNull() ||
      (!entrada.IsNull() && std::floor(entrada.AsDateTime()) != std::floor(recepcao.AsDateTime()));
  if (diferente)
    Recusa(
        "Atenção! A Data Entrada da Nota está diferente da Data da Recepção Física das mercadorias! Nota "
        "Entrada no. " +
            q.FieldByName("nota_entrada").AsString() + " com data de entrada: " +
            (entrada.IsNull() ? std::string() : forms::DateToStr(entrada.AsDateTime())) +
            "! A data de entrada da nota e a data da recepção física precisam ser as mesmas!",
        forms::mtError);
}

void TF_Recepcao_Produto::consistencia(double p_sequencial_romaneio, double p_numero_nota_saida,
                                       double p_codigo_empresa, double p_entidade, const std::string& p_serie,
                                       const std::string& p_tipo_documento) {
  db::Variant achou;
  if (p_tipo_documento != "N")
    achou = recepcao::ValorConsulta(
        "SELECT COUNT(*) FROM veska_ven.consistencia_item_recepcao c"
        " WHERE c.id_item_recepcao_produto IS NULL AND c.sequencial_romaneio = :romaneio",
        {{"romaneio", p_sequencial_romaneio}});
  else
    achou = recepcao::ValorConsulta(
        "SELECT COUNT(*) FROM veska_ven.consistencia_item_recepcao c"
        " WHERE c.numero_nota_saida = :nota AND c.serie = :serie AND c.codigo_empresa_destino = :empresa"
        "   AND c.codigo_empresa_origem = (SELECT MIN(e.codigo_empresa) FROM veska_fis.empresa e, "
        "veska_ven.entidade en"
        "                                   WHERE e.cgc = en.cpf_cnpj AND en.codigo_entidade = :entidade)",
        {{"nota", p_numero_nota_saida},
         {"serie", p_serie},
         {"empresa", p_codigo_empresa},
         {"entidade", p_entidade}});
  if (achou.AsInteger() == 0)
    Recusa(
        "ATENÇÃO! Não foi encontrado Consistência Entrada na Trasnferência de Produtos para o Documento "
        "informado. "
        "Por favor Verifique.",
        forms::mtWarning);
}
