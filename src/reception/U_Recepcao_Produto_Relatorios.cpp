#include "reception/U_Recepcao_Produto_Relatorios.h"

#include "base/U_Preview.h"
#include "base/U_VESKA.h"
#include "forms/Dialogs.h"
#include "forms/core/SysUtils.h"
#include "reception/U_Recepcao_Produto.h"
#include "reception/U_Recepcao_Produto_Codigos.h"

namespace recepcao {

namespace {

const char* const kFormatoPeso = "#,0.000;-#,0.000 -";
const char* const kFormatoQuantidade = "0,;-0,";
const char* const kFormatoMedia = "#,0.000;-#,0.000";
constexpr int kColunasCaixas = 16;
// Between a label's box and its value: the value never touches the label's last letter.
constexpr double kEspaco = 8;

report::Label& Rotulo(report::Band& b, const std::string& nome, const std::string& texto, double x, double y,
                      double w, bool negrito = false) {
  report::Label& l = b.Add<report::Label>(nome);
  l.Caption = texto;
  l.SetBounds(x, y, w, 16);
  l.Font.Size = 8;
  l.Font.Bold = negrito;
  return l;
}

report::DataText& Dado(report::Band& b, const std::string& nome, const std::string& campo, double x, double y,
                       double w, const std::string& formato = "") {
  report::DataText& d = b.Add<report::DataText>(nome);
  d.Field = campo;
  d.DisplayFormat = formato;
  d.SetBounds(x, y, w, 16);
  d.Font.Size = 8;
  return d;
}

}  // namespace

TRelatorioRecepcao::TRelatorioRecepcao(double idRecepcao)
    : Q_RRecepcao("Q_RRecepcao"),
      Q_RItemRecepcao("Q_RItemRecepcao"),
      Q_TotalRecepcao("Q_TotalRecepcao"),
      Q_TotalProduto("Q_TotalProduto"),
      ppReport("ppReport"),
      id_(idRecepcao) {
  MontaConsultas();
  fonte_ = std::make_unique<report::DataSetSource>(Q_RRecepcao);
  fonteItens_ = std::make_unique<report::DataSetSource>(Q_RItemRecepcao);
  report::Report& r = ppReport;
  r.Source = fonte_.get();
  r.PrintIfEmpty = false;
  MontaCabecalho(r);
  MontaGrupoProduto(r);
  MontaResumoERodape(r);
}

// The reception with its products and materials, the boxes of one, their totals and the
// reception's.
void TRelatorioRecepcao::MontaConsultas() {
  for (db::TQuery* q : {&Q_RRecepcao, &Q_RItemRecepcao, &Q_TotalRecepcao, &Q_TotalProduto})
    q->DatabaseName = "Data_Base";
  Q_RRecepcao.SQL.Assign(std::vector<std::string>{
      "SELECT DISTINCT /*PRG #314*/", "       '(' || r.codigo_empresa || ') ' || emp.razao_social EMPRESA,",
      "       " + recepcao::DecodeTipoRecepcaoRelatorioSQL("r.tipo_recepcao") + " TIPO_RECEPCAO,",
      "       e.codigo_entidade || ' - ' || e.razao_social ENTIDADE,",
      "       ped.numero_pedido NUMERO_PEDIDO,", "       r.placa_veiculo PLACA_VEICULO,",
      "       DECODE(t.sequencial_transportadora, NULL, NULL, t.sequencial_transportadora || ' - ' || "
      "t.razao_social) TRANSPORTADORA,",
      // The observation without the line breaks that end it (no blank lines under it).
      "       veska.retira_enter_final(SUBSTR(r.observacao, 1, 500)) OBSERVACAO,",
      "       r.numero_nota_entrada NUMERO_NOTA_ENTRADA,", "       r.serie SERIE,",
      "       DECODE(r.numero_ordem_compra, NULL, NULL, r.ano_ordem_compra || '-' || r.numero_ordem_compra) "
      "ORDEM_COMPRA,",
      "       r.data_recepcao DATA_RECEPCAO,", "       mot.descricao MOTIVO_DEVOLUCAO,",
      "       DECODE(r.codigo_almoxarifado, NULL, NULL, r.codigo_almoxarifado || ' - ' || "
      "SUBSTR(veska_mat.descricao_almoxarifado(r.codigo_almoxarifado), 1, 40)) ALMOXARIFADO,",
      "       x.sequencial_produto SEQUENCIAL_PRODUTO,", "       x.tipo_item TIPO_ITEM,",
      "       x.produto PRODUTO,", "       x.especie_volume ESPECIE_VOLUME,",
      "       x.codigo_unidade_medida CODIGO_UNIDADE_MEDIDA,", "       USER USUARIO",
      "  FROM veska_ven.recepcao_produto r, veska_fis.empresa emp, veska_ven.entidade e, veska_ven.pedido "
      "ped,",
      "       veska_ven.transportadora t, veska_ven.motivo_devolucao_venda mot,",
      // Products and materials received; a material's code stands where a product's key does.
      "       (SELECT i.id_recepcao_produto, 'P' tipo_item, p.sequencial_produto,",
      "               p.codigo_produto || ' - ' || p.descricao produto, p.natureza_volume especie_volume,",
      "               'KG' codigo_unidade_medida",
      "          FROM veska_ven.item_recepcao_produto i, veska_ven.produto p",
      "         WHERE p.sequencial_produto = i.sequencial_produto", "        UNION",
      "        SELECT im.id_recepcao_produto, 'M' tipo_item, im.codigo_material sequencial_produto,",
      "               im.codigo_material || ' - ' || m.descricao produto, ' ' especie_volume,",
      "               im.codigo_unidade_medida",
      "          FROM veska_ven.item_recepcao_material im, veska_mat.material m",
      "         WHERE m.codigo_material(+) = im.codigo_material) x",
      " WHERE r.id_recepcao_produto = :id_recepcao_produto", "   AND emp.codigo_empresa = r.codigo_empresa",
      "   AND e.id_entidade = r.id_entidade", "   AND ped.sequencial_pedido(+) = r.sequencial_pedido",
      "   AND t.sequencial_transportadora(+) = r.sequencial_transportadora",
      "   AND mot.codigo_motivo_devolucao_venda(+) = r.codigo_motivo_devolucao_venda",
      "   AND x.id_recepcao_produto = r.id_recepcao_produto", " ORDER BY PRODUTO"});
  // The boxes of one product or material (TIPO_ITEM tells which: their keys may coincide).
  Q_RItemRecepcao.SQL.Assign(std::vector<std::string>{
      "SELECT i.id_item_recepcao_produto ID, NVL(i.peso, 0) PESO", "  FROM veska_ven.item_recepcao_produto i",
      " WHERE i.id_recepcao_produto = :id_recepcao_produto", "   AND i.sequencial_produto = :chave_materia",
      "   AND :tipo_item = 'P'", "UNION ALL", "SELECT im.id_item_recepcao_material ID, NVL(im.peso, 0) PESO",
      "  FROM veska_ven.item_recepcao_material im", " WHERE im.id_recepcao_produto = :id_recepcao_produto",
      "   AND im.codigo_material = :chave_materia", "   AND :tipo_item = 'M'", " ORDER BY 1"});
  // A material has no net weight of reference: its boxes count as at or above it.
  Q_TotalProduto.SQL.Assign(std::vector<std::string>{
      "SELECT COUNT(*) CAIXAS, SUM(peso) PESO, SUM(pecas) PECAS,",
      "       SUM(CASE WHEN peso < referencia THEN pecas ELSE 0 END) QTDE_ABAIXO,",
      "       SUM(CASE WHEN peso < referencia THEN peso ELSE 0 END) PESO_ABAIXO,",
      "       SUM(CASE WHEN peso >= referencia THEN pecas ELSE 0 END) QTDE_ACIMA,",
      "       SUM(CASE WHEN peso >= referencia THEN peso ELSE 0 END) PESO_ACIMA",
      "  FROM (SELECT NVL(i.peso, 0) peso, NVL(i.quantidade, 0) pecas, NVL(p.peso_liquido, 0) referencia",
      "          FROM veska_ven.item_recepcao_produto i, veska_ven.produto p",
      "         WHERE i.id_recepcao_produto = :id_recepcao_produto AND i.sequencial_produto = :chave_materia",
      "           AND p.sequencial_produto = i.sequencial_produto AND :tipo_item = 'P'", "        UNION ALL",
      "        SELECT NVL(im.peso, 0) peso, NVL(im.quantidade, 0) pecas, 0 referencia",
      "          FROM veska_ven.item_recepcao_material im",
      "         WHERE im.id_recepcao_produto = :id_recepcao_produto AND im.codigo_material = :chave_materia",
      "           AND :tipo_item = 'M')"});
  Q_TotalRecepcao.SQL.Assign(std::vector<std::string>{
      "SELECT COUNT(*) t_quantidade_caixa, SUM(peso) t_peso,", "       SUM(pecas) t_quantidade_peca,",
      "       DECODE(COUNT(*), 0, 0, SUM(peso) / COUNT(*)) m_caixa",
      "  FROM (SELECT NVL(peso, 0) peso, NVL(quantidade, 0) pecas",
      "          FROM veska_ven.item_recepcao_produto WHERE id_recepcao_produto = :id_recepcao_produto",
      "        UNION ALL", "        SELECT NVL(peso, 0) peso, NVL(quantidade, 0) pecas",
      "          FROM veska_ven.item_recepcao_material WHERE id_recepcao_produto = :id_recepcao_produto)"});
}

// The page header: logo, title and the reception's fields in two columns.
void TRelatorioRecepcao::MontaCabecalho(report::Report& r) {
  report::Band& cab = r.AddBand("ppHeaderBand1", report::BandKind::PageHeader);
  report::Image& logo = cab.Add<report::Image>("ppImage1");
  logo.SetBounds(0, 0, 120, 40);
  logo.Proportional = true;
  report::Label& titulo = Rotulo(cab, "lblTitulo", "", 130, 0, 500, true);
  titulo.Font.Size = 12;
  titulo.Height = 22;
  // Two columns of short fields; a field whose value is a name (entity, return reason, warehouse,
  // carrier, company) takes a row across the page, so that its whole text stays beside its label.
  // The reception's code first (its value is set before the band prints).
  struct Campo {
    const char* rotulo;
    const char* campo;
    bool largo;
  };
  const Campo campos[] = {{"Código :", nullptr, false},
                          {"Tipo Recepção :", "TIPO_RECEPCAO", false},
                          {"Entidade :", "ENTIDADE", true},
                          {"Pedido :", "NUMERO_PEDIDO", false},
                          {"Documento Entrada :", "NUMERO_NOTA_ENTRADA", false},
                          {"Série :", "SERIE", false},
                          {"Ordem Compra :", "ORDEM_COMPRA", false},
                          {"Data Recepção :", "DATA_RECEPCAO", false},
                          {"Placa Veículo :", "PLACA_VEICULO", false},
                          {"Motivo Devolução :", "MOTIVO_DEVOLUCAO", true},
                          {"Almoxarifado :", "ALMOXARIFADO", true},
                          {"Transportadora :", "TRANSPORTADORA", true},
                          {"Empresa :", "EMPRESA", true}};
  double y = 44;
  bool direita = false;  // the next short field goes to the right-hand column
  for (const Campo& c : campos) {
    if (c.largo && direita) {
      y += 16;
      direita = false;
    }
    // Within the page's printable width: two columns, or one across.
    const double x = direita ? 370 : 0, valor = x + 110 + kEspaco, largura = c.largo ? 600 : 230;
    if (!c.campo) {
      Rotulo(cab, "lbl_CODIGO", c.rotulo, x, y, 110, true);
      Rotulo(cab, "txt_CODIGO", "", valor, y, largura);
    } else {
      Rotulo(cab, std::string("lbl_") + c.campo, c.rotulo, x, y, 110, true);
      Dado(cab, std::string("txt_") + c.campo, c.campo, valor, y, largura,
           std::string(c.campo) == "DATA_RECEPCAO" ? "dd/mm/yyyy" : "");
    }
    if (c.largo || direita) y += 16;
    direita = !c.largo && !direita;
  }
  if (direita) y += 16;
  // The observation across the page, on as many lines as it takes (the band grows with it).
  Rotulo(cab, "lbl_OBSERVACAO", "Observações :", 0, y, 110, true);
  report::DataText& observacao = Dado(cab, "txt_OBSERVACAO", "OBSERVACAO", 110 + kEspaco, y, 600);
  observacao.WordWrap = true;
  observacao.Stretch = true;
  cab.Height = y + 20;
  cab.BeforePrint = [this, &logo, &titulo](report::Band& b, bool&) {
    if (logo.Tag == 0) {
      logo.Tag = 1;
      logo.Picture = LogotipoEmpresa();
    }
    titulo.Caption = "Recepção de Produtos - " + forms::FloatToStr(id_);
    dynamic_cast<report::Label*>(b.Find("txt_CODIGO"))->Caption = forms::FloatToStr(id_);
    // The plate and its label only when there is a plate.
    const bool placa = !forms::Trim(Q_RRecepcao.FieldByName("PLACA_VEICULO").AsString()).empty();
    b.Find("lbl_PLACA_VEICULO")->Visible = placa;
    b.Find("txt_PLACA_VEICULO")->Visible = placa;
  };
}

// One group per product or material: its name, its boxes' weights in columns and its totals.
void TRelatorioRecepcao::MontaGrupoProduto(report::Report& r) {
  report::Group& grupo = r.AddGroup("ppGroup1", "SEQUENCIAL_PRODUTO");
  grupo.Expression = [this] {
    return Q_RRecepcao.FieldByName("TIPO_ITEM").AsString() +
           Q_RRecepcao.FieldByName("SEQUENCIAL_PRODUTO").AsString();
  };
  grupo.Header.Enabled = true;
  grupo.Header.Height = 18;
  Rotulo(grupo.Header, "lblProduto", "Produto :", 0, 1, 60, true);
  Dado(grupo.Header, "txtProduto", "PRODUTO", 60 + kEspaco, 1, 500).Font.Bold = true;
  report::Band& detalhe = r.AddBand("ppDetailBand1", report::BandKind::Detail);
  detalhe.Height = 0;
  grupo.Footer.Enabled = true;
  grupo.Footer.Height = 0;
  report::SubReport& caixas = grupo.Footer.AddSubReport("ppSubReport1");
  caixas.Source = fonteItens_.get();
  caixas.Detail.Columns = kColunasCaixas;
  caixas.Detail.Height = 14;
  Dado(caixas.Detail, "txtPesoCaixa", "PESO", 0, 0, 44, kFormatoPeso).Alignment = report::Align::Right;
  caixas.Footer.Enabled = true;
  caixas.Footer.Height = 36;
  Rotulo(caixas.Footer, "lblTotalProduto", "Total do Produto:", 0, 2, 90, true);
  Rotulo(caixas.Footer, "txtTotalProduto", "", 90 + kEspaco, 2, 280);
  Rotulo(caixas.Footer, "lblMediaCx", "Média Cx:", 380, 2, 60, true);
  Rotulo(caixas.Footer, "txtMediaCx", "", 440 + kEspaco, 2, 80);
  Rotulo(caixas.Footer, "lblAcima", "Acima Peso Líquido:", 0, 18, 110, true);
  Rotulo(caixas.Footer, "txtAcima", "", 110 + kEspaco, 18, 144);
  Rotulo(caixas.Footer, "lblAbaixo", "Abaixo Peso Líquido", 270, 18, 110, true);
  Rotulo(caixas.Footer, "txtAbaixo", "", 380 + kEspaco, 18, 150);
  grupo.Footer.BeforePrint = [this](report::Band&, bool&) {
    if (!Q_RRecepcao.Active()) return;
    const db::Variant produto = Q_RRecepcao.FieldByName("SEQUENCIAL_PRODUTO").Value();
    const db::Variant tipo = Q_RRecepcao.FieldByName("TIPO_ITEM").Value();
    for (db::TQuery* q : {&Q_RItemRecepcao, &Q_TotalProduto}) {
      q->Close();
      q->ParamByName("id_recepcao_produto").SetAsFloat(id_);
      q->ParamByName("chave_materia").SetValue(produto);
      q->ParamByName("tipo_item").SetValue(tipo);
      q->Open();
    }
  };
  caixas.Footer.BeforePrint = [this](report::Band& b, bool&) {
    db::TQuery& t = Q_TotalProduto;
    const double caixasProduto = t.FieldByName("CAIXAS").AsFloat();
    const double peso = t.FieldByName("PESO").AsFloat();
    dynamic_cast<report::Label*>(b.Find("txtTotalProduto"))->Caption =
        forms::FormatFloat(kFormatoQuantidade, caixasProduto) + " Cx   " +
        forms::FormatFloat(kFormatoQuantidade, t.FieldByName("PECAS").AsFloat()) + " Peças   " +
        forms::FormatFloat(kFormatoPeso, peso) + " Kg";
    dynamic_cast<report::Label*>(b.Find("txtMediaCx"))->Caption =
        forms::FormatFloat(kFormatoMedia, caixasProduto > 0 ? peso / caixasProduto : 0);
    dynamic_cast<report::Label*>(b.Find("txtAcima"))->Caption =
        forms::FormatFloat(kFormatoQuantidade, t.FieldByName("QTDE_ACIMA").AsFloat()) + " Peças   " +
        forms::FormatFloat(kFormatoPeso, t.FieldByName("PESO_ACIMA").AsFloat()) + " Kg";
    dynamic_cast<report::Label*>(b.Find("txtAbaixo"))->Caption =
        forms::FormatFloat(kFormatoQuantidade, t.FieldByName("QTDE_ABAIXO").AsFloat()) + " Peças   " +
        forms::FormatFloat(kFormatoPeso, t.FieldByName("PESO_ABAIXO").AsFloat()) + " Kg";
  };
}

// The reception's totals and the page footer.
void TRelatorioRecepcao::MontaResumoERodape(report::Report& r) {
  report::Band& resumo = r.AddBand("ppSummaryBand1", report::BandKind::Summary);
  resumo.Height = 20;
  Rotulo(resumo, "lblTotalGeral", "Total Geral:", 0, 2, 80, true);
  Rotulo(resumo, "txtTotalGeral", "", 80 + kEspaco, 2, 300);
  Rotulo(resumo, "lblMediaGeral", "Média Cx:", 390, 2, 60, true);
  Rotulo(resumo, "txtMediaGeral", "", 450 + kEspaco, 2, 90);
  resumo.BeforePrint = [this](report::Band& b, bool&) {
    Q_TotalRecepcao.Close();
    Q_TotalRecepcao.ParamByName("id_recepcao_produto").SetAsFloat(id_);
    Q_TotalRecepcao.Open();
    db::TQuery& t = Q_TotalRecepcao;
    dynamic_cast<report::Label*>(b.Find("txtTotalGeral"))->Caption =
        forms::FormatFloat(kFormatoQuantidade, t.FieldByName("t_quantidade_caixa").AsFloat()) + " Cx   " +
        forms::FormatFloat(kFormatoQuantidade, t.FieldByName("t_quantidade_peca").AsFloat()) + " Peças   " +
        forms::FormatFloat(kFormatoMedia, t.FieldByName("t_peso").AsFloat()) + " Kg";
    dynamic_cast<report::Label*>(b.Find("txtMediaGeral"))->Caption =
        forms::FormatFloat(kFormatoMedia, t.FieldByName("m_caixa").AsFloat());
  };

  report::Band& rodape = r.AddBand("ppFooterBand1", report::BandKind::PageFooter);
  rodape.Height = 18;
  report::SysData& emissao = rodape.Add<report::SysData>("ppSystemVariable1");
  emissao.Data = report::SysDataKind::DateTime;
  emissao.Text = "Emissão: ";
  emissao.SetBounds(0, 2, 200, 14);
  emissao.Font.Size = 7;
  report::SysData& pagina = rodape.Add<report::SysData>("ppSystemVariable2");
  pagina.Data = report::SysDataKind::PageNumber;
  pagina.Text = "Pag.: ";
  pagina.SetBounds(330, 2, 80, 14);
  pagina.Font.Size = 7;
  Rotulo(rodape, "lblUsuario", "Usuário:", 500, 2, 40).Font.Size = 7;
  Dado(rodape, "txtUsuario", "USUARIO", 540 + kEspaco, 2, 170).Font.Size = 7;
  r.AfterPrint = [this](report::Report&) {
    if (AposImprimir) AposImprimir();
  };
}

bool TRelatorioRecepcao::Abre() {
  Q_RRecepcao.Close();
  Q_RRecepcao.ParamByName("id_recepcao_produto").SetAsFloat(id_);
  Q_RRecepcao.Open();
  return !Q_RRecepcao.IsEmpty();
}

void TRelatorioRecepcao::Fecha() {
  for (db::TQuery* q : {&Q_RRecepcao, &Q_RItemRecepcao, &Q_TotalRecepcao, &Q_TotalProduto}) q->Close();
}

void ImprimeRecepcao(TF_Recepcao_Produto& lista) {
  if (!lista.MainTable.Active() || lista.MainTable.IsEmpty()) return;
  const double id = lista.MainTable.FieldByName("ID_RECEPCAO_PRODUTO").AsFloat();
  TRelatorioRecepcao relatorio(id);
  struct Fecha {
    TRelatorioRecepcao& r;
    ~Fecha() { r.Fecha(); }
  } fecha{relatorio};
  // A reception without items prints nothing and stays unprinted.
  if (!relatorio.Abre()) return;
  // Marked printed when the report went to a printer or a file, never by the preview alone.
  bool impresso = false;
  relatorio.AposImprimir = [id, &impresso] {
    impresso = true;
    db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.Add(
        "UPDATE /*PRG #314*/ veska_ven.recepcao_produto SET impresso = 1 WHERE id_recepcao_produto = :id");
    q.ParamByName("id").SetAsFloat(id);
    q.ExecSQL();
  };
  relatorio.ppReport.Device = report::DeviceType::Screen;
  auto preview = std::make_unique<TF_Preview>(&lista);
  preview->Execute(relatorio.ppReport);
  // The list reads the printed flag again, so that its next save does not find the row changed.
  if (impresso && lista.MainTable.Active() && lista.MainTable.State() == db::TDataSetState::dsBrowse) {
    lista.MainTable.Close();
    lista.MainTable.Open();
    lista.MainTable.Locate("ID_RECEPCAO_PRODUTO", db::Variant(id));
  }
}

}  // namespace recepcao
