// The return-to-stock window's header: the lookups and exit checks of the entity, the outgoing
// invoice, the warehouse, the destination and the label language; the label and palletizing
// options, the keys and the tool bar.
#include "base/C_PesquisaGlobal5.h"
#include "base/U_VESKA.h"
#include "reception/U_Mensagem_Expedicao.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque.h"
#include "reception/U_RecepcaoProdutoDetalheRetornoEstoque_Interno.h"
#include "reception/U_Recepcao_Consulta.h"
#include "reception/U_Recepcao_Produto_Detalhe_Item.h"
#include "reception/U_Recepcao_Produto_Estornar.h"
#include "reception/U_Recepcao_Valores.h"

using retorno_estoque::Recusa;

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnEntidadeClick() {
  if (!btnEntidade->isEnabled()) return;
  if (forms::CanFocus(edtEntidade)) SetActiveControl(edtEntidade);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #0000*/ e.cpf_cnpj \"CPF/CNPJ\", e.codigo_entidade \"Código\", e.razao_social \"Razão "
      "Social\", "
      "e.razao_social \"Fantasia\", t.descricao \"Tipo\" FROM veska_ven.entidade e, "
      "veska_ven.relacionamento_entidade r, "
      "veska_ven.tipo_entidade t WHERE r.id_entidade = e.id_entidade AND t.codigo_tipo_entidade = "
      "r.codigo_tipo_entidade "
      "AND t.codigo_tipo_entidade IN (1, 3)",
      2, 1, 3, pgWordSearch, "");
  if (v.IsNull()) return;
  PoeEmEdicao();
  Campo("Código Entidade").SetValue(v);
  edtEntidadeExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtEntidadeExit() {
  if (!Editando()) return;
  const db::Variant nome = BuscaCampo("VESKA_VEN.ENTIDADE", "RAZAO_SOCIAL", "CODIGO_ENTIDADE", "",
                                      Campo("Código Entidade").Value());
  Campo("Nome Entidade").SetValue(nome);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnNumeroDocumentoClick() {
  if (!btnNumeroDocumento->isEnabled()) return;
  if (recepcao::CampoVazio(Campo("Código Entidade"))) {
    forms::MessageDlg("Atenção! É necessário infiormar uma Entidade. Por favor verifique.", forms::mtError,
                      {forms::mbOK});
    if (forms::CanFocus(edtEntidade)) SetActiveControl(edtEntidade);
    forms::Abort();
  }
  if (forms::CanFocus(edtNumeroDocumento)) SetActiveControl(edtNumeroDocumento);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #000*/ n.nota_saida \"Nota\", n.serie \"Série\", n.data_saida \"Data Saída\", "
      "n.valor_total \"Valor\" " +
          CondicaoNotas(),
      1, 1, 1, pgWordSearch, "", {{"entidade", Campo("Código Entidade").AsFloat()}});
  if (v.IsNull()) return;
  PoeEmEdicao();
  Campo("NOTA_SAIDA").SetValue(v);
  edtNumeroDocumentoExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtNumeroDocumentoExit() {
  const std::string numero = forms::Trim(Campo("NOTA_SAIDA").AsString());
  if (numero.empty()) {
    txtSerie->clear();
    return;
  }
  // The invoice is matched through the entity: without one it cannot be checked (refused with the
  // lookup button's message; the focus stays in the invoice field).
  if (recepcao::CampoVazio(Campo("Código Entidade")))
    Recusa("Atenção! É necessário infiormar uma Entidade. Por favor verifique.");
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText("SELECT n.sequencial_nota_saida, n.serie, n.nota_saida " + CondicaoNotas() +
                " AND n.nota_saida = :nota ORDER BY n.data_emissao DESC");
  q.ParamByName("entidade").SetAsFloat(Campo("Código Entidade").AsFloat());
  q.ParamByName("nota").SetAsString(numero);
  q.Open();
  if (q.IsEmpty()) {
    const std::string exige = ParametroListaInt("EXIGE_RECEPCAO_CANCELAMENTO") == 1
                                  ? "O Documento deverá estar Autorizado ou Denegado."
                                  : "O Documento deverá estar Cancelado.";
    forms::MessageDlg("Documento Fiscal " + numero + ", não localizado. " + exige, forms::mtError,
                      {forms::mbOK});
    if (forms::CanFocus(edtNumeroDocumento)) SetActiveControl(edtNumeroDocumento);
    forms::Abort();
  }
  txtSerie->setText(QString::fromStdString(q.Fields(1).AsString()));
  if (!Editando()) return;
  Campo("SERIE_NOTA_SAIDA").SetValue(q.Fields(1).Value());
  Campo("Série").SetValue(q.Fields(1).Value());
  Campo("SEQUENCIAL_NOTA_SAIDA").SetValue(q.Fields(0).Value());
  Campo("Número Nota Entrada").SetValue(q.Fields(2).Value());
  Campo("DOCUMENTO").SetValue(q.Fields(2).Value());
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnAlmoxarifadoClick() {
  if (!btnAlmoxarifado->isEnabled()) return;
  if (forms::CanFocus(edtAlmoxarifado)) SetActiveControl(edtAlmoxarifado);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #000*/ a.descricao \"Nome\", a.codigo_almoxarifado \"Código\" FROM "
      "veska_mat.v_almoxarifado a "
      "WHERE a.codigo_empresa = :empresa",
      2, 1, 1, pgWordSearch, "", {{"empresa", Empresa()}});
  if (v.IsNull()) return;
  PoeEmEdicao();
  Campo("Código Almoxarifado").SetValue(v);
  edtAlmoxarifadoExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtAlmoxarifadoExit() {
  if (!Editando()) return;
  if (recepcao::CampoVazio(Campo("Código Almoxarifado"))) {
    Campo("Descrição Almoxarifado").Clear();
    return;
  }
  const db::Variant nome = recepcao::ValorConsulta(
      "SELECT descricao FROM veska_mat.v_almoxarifado WHERE codigo_almoxarifado = :c AND codigo_empresa = :e",
      {{"c", Campo("Código Almoxarifado").AsFloat()}, {"e", Empresa()}});
  if (nome.IsNull()) {
    Campo("Código Almoxarifado").Clear();
    Campo("Descrição Almoxarifado").Clear();
    Recusa("Atenção! Almoxarifado não cadastrado ou inativo no sistema! ");
  }
  Campo("Descrição Almoxarifado").SetValue(nome);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnDestinoClick() {
  if (!btnDestino->isEnabled()) return;
  if (forms::CanFocus(edtDestino)) SetActiveControl(edtDestino);
  const std::string camara = vPermiteEnderecarCamara ? "id_camara IS NOT NULL" : "id_camara IS NULL";
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #000*/ descricao \"Descrição\", codigo_destino \"Código\" FROM "
      "veska_ven.destino_recepcao_produto "
      "WHERE NVL(ativo, 1) = 1 AND " +
          camara,
      2, 1, 1, pgWordSearch, "");
  if (v.IsNull()) return;
  PoeEmEdicao();
  Campo("CODIGO_DESTINO").SetValue(v);
  edtDestinoExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtDestinoExit() {
  const db::TField& codigo = Campo("CODIGO_DESTINO");
  if (recepcao::CampoVazio(codigo) || codigo.AsFloat() == 0) {
    if (Editando()) {
      Campo("DESCRICAO_DESTINO_RECEPCAO").Clear();
      Campo("ID_DESTINO_RECEPCAO_PRODUTO").Clear();
    }
    return;
  }
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(
      std::string("SELECT id_destino_recepcao_produto, descricao, codigo_destino FROM "
                  "veska_ven.destino_recepcao_produto WHERE codigo_destino = :c AND NVL(ativo, 1) = 1 AND ") +
      (vPermiteEnderecarCamara ? "id_camara IS NOT NULL" : "id_camara IS NULL"));
  q.ParamByName("c").SetAsFloat(codigo.AsFloat());
  q.Open();
  PoeEmEdicao();
  if (q.IsEmpty()) {
    for (const char* f : {"DESCRICAO_DESTINO_RECEPCAO", "CODIGO_DESTINO", "ID_DESTINO_RECEPCAO_PRODUTO"})
      Campo(f).Clear();
    forms::MessageDlg("ATENÇÃO! Destino não localizado. Por favor verifique.", forms::mtError, {forms::mbOK});
    if (forms::CanFocus(edtDestino)) SetActiveControl(edtDestino);
    forms::Abort();
  }
  Campo("DESCRICAO_DESTINO_RECEPCAO").SetValue(q.Fields(1).Value());
  Campo("CODIGO_DESTINO").SetValue(q.Fields(2).Value());
  Campo("ID_DESTINO_RECEPCAO_PRODUTO").SetValue(q.Fields(0).Value());
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnIdiomaClick() {
  if (!btnIdioma->isEnabled()) return;
  if (forms::CanFocus(edtIdioma)) SetActiveControl(edtIdioma);
  const db::Variant v = F_PesquisaGlobal5->Open(
      "SELECT /*PRG #000*/ descricao \"Descrição\", id_idioma \"Código\" FROM veska_pcp.idioma", 2, 1, 1,
      pgWordSearch, "");
  if (v.IsNull()) return;
  edtIdioma->setText(QString::fromStdString(v.AsString()));
  edtIdiomaExit();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::edtIdiomaExit() {
  const std::string t = forms::Trim(edtIdioma->text().toStdString());
  if (t.empty()) {
    txtIdioma->setText(QStringLiteral("< Nenhum >"));
    return;
  }
  double id = 0;
  const db::Variant d =
      forms::TryStrToFloat(t, id)
          ? recepcao::ValorConsulta("SELECT descricao FROM veska_pcp.idioma WHERE id_idioma = :id",
                                    {{"id", id}})
          : db::Variant();
  if (d.IsNull() || forms::Trim(d.AsString()).empty()) {
    txtIdioma->clear();
    ExibirMensagemExpedicao("Idioma informado não encontrado!", 25);
    return;
  }
  txtIdioma->setText(QString::fromStdString(d.AsString()));
}

// ---------------------------------------------------------------------------------------------
// Options, keys, toolbar.

void TF_RecepcaoProdutoDetalheRetornoEstoque::ckbImprimeEtiquetaClick() {
  pnlPortaImpressora->setVisible(ckbImprimeEtiqueta->isChecked() || cbPaletizar->isChecked());
}

std::string TF_RecepcaoProdutoDetalheRetornoEstoque::PortaImpressoraEstacao() const {
  return qryBalanca.Active() && !qryBalanca.IsEmpty()
             ? forms::Trim(qryBalanca.FieldByName("PORTA_IMPRESSORA_1").AsString())
             : std::string();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::cbPaletizarClick() {
  if (cbPaletizar->isChecked()) {
    const std::string porta = PortaImpressoraEstacao();
    if (porta.empty()) {
      cbPaletizar->setChecked(false);
      pnlPaletizar->setVisible(false);
      Recusa(
          "Atenção! É para realizar Paletização é necessário configurar a Impressora nos Parametros de "
          "Produto/Estação de Trabalho/Impressoras. Por favor, verifique!");
    }
    cmbPortaImpressora->setCurrentIndex(
        cmbPortaImpressora->findText(QString::fromStdString(porta), Qt::MatchFixedString));
    F_FramePaletizar1->PrepararFrame(Empresa(), ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat(),
                                     "R");
    F_FramePaletizar1->porta_impressora = cmbPortaImpressora->currentText().toStdString();
  }
  pnlPaletizar->setVisible(cbPaletizar->isChecked());
  pnlPortaImpressora->setVisible(cbPaletizar->isChecked() || ckbImprimeEtiqueta->isChecked());
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::cmbPortaImpressoraChange() {
  F_FramePaletizar1->porta_impressora = cmbPortaImpressora->currentText().toStdString();
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::FormKeyDown(int& Key, Qt::KeyboardModifiers) {
  if (GroupBoxPesagem->isVisibleTo(this)) {
    if (Key == Qt::Key_F2 && forms::CanFocus(edtProduto)) SetActiveControl(edtProduto);
    if (Key == Qt::Key_F6 && forms::CanFocus(edtPesoBruto)) SetActiveControl(edtPesoBruto);
  }
  if (pnlPaletizar->isVisibleTo(this)) {
    if (Key == Qt::Key_F3 && F_FramePaletizar1->btnEncerrarPallet->isEnabled()) {
      F_FramePaletizar1->btnEncerrarPallet->click();
      F_FramePaletizar1->AtualizaGridPallet(ProdutoAtual(), 1, 0, Campo("ID_RECEPCAO_PRODUTO").AsFloat());
    }
    if (Key == Qt::Key_F8 && F_FramePaletizar1->btnEtiquetaPallet->isEnabled())
      F_FramePaletizar1->btnEtiquetaPallet->click();
    if (Key == Qt::Key_F7 && F_FramePaletizar1->btnEnderecarPallet->isEnabled())
      F_FramePaletizar1->btnEnderecarPallet->click();
  }
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::b_DetalheClick() {
  const bool leitor = FormaEntradaIndice() == 0;
  if (leitor) PausaLeitor();
  struct Retoma {
    TF_RecepcaoProdutoDetalheRetornoEstoque* w;
    bool leitor;
    ~Retoma() {
      if (leitor) w->RetomaLeitor();
    }
  } retoma{this, leitor};
  if (!GroupBoxProdutos->isVisibleTo(this) && GroupBoxProdutos->isHidden()) return;
  const bool fechada = RecepcaoEncerrada();
  const db::Variant produto = Q_ItemRecepcaoProduto.Active() && !Q_ItemRecepcaoProduto.IsEmpty()
                                  ? Q_ItemRecepcaoProduto.FieldByName("SEQUENCIAL_PRODUTO").Value()
                                  : db::Variant();
  TF_Recepcao_Produto_Detalhe_Item::MostraItens(&lista_, Campo("ID_RECEPCAO_PRODUTO").Value(), produto,
                                                fechada);
  // A box removed there may be the one on the scale: the next weighing waits for an empty scale.
  EstadoBalanca.EsperaVazia();
  AtualizaItensRecepcao();
  if (!produto.IsNull()) Q_ItemRecepcaoProduto.Locate("SEQUENCIAL_PRODUTO", produto);
}

void TF_RecepcaoProdutoDetalheRetornoEstoque::btnEstornarClick() {
  if (AbreEstorno)
    AbreEstorno(*this);
  else
    EstornarRecepcaoProduto(lista_, this);
  // The box on the scale may be the one reversed, or one lifted and put back meanwhile: the next
  // weighing waits for the scale to settle empty.
  EstadoBalanca.EsperaVazia();
  MostraRetireCaixa();
  if (Q_ItemRecepcaoProduto.Active()) AtualizaItensRecepcao();
}
