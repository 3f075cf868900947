#include "reception/U_RetornoEstoque_Leitura.h"

#include <cmath>

#include "base/U_VESKA.h"
#include "forms/core/Exception.h"
#include "reception/U_Recepcao_Produto_Codigos.h"
#include "reception/U_Recepcao_Valores.h"

namespace recepcao {

namespace {

std::optional<TRecusaCaixa> Recusa(const std::string& texto, int fonte, bool limpa) {
  return TRecusaCaixa{texto, fonte, limpa};
}

}  // namespace

void PreparaConsultaCaixaRetorno(db::TQuery& q) {
  q.DatabaseName = "Data_Base";
  q.SQL.Assign(std::vector<std::string>{
      "SELECT l.id_lote_entrada ID_LOTE_ENTRADA, NVL(l.peso_expedido, l.peso) PESO, l.quantidade QUANTIDADE,",
      "       l.data_producao DATA_PRODUCAO, l.data_abate DATA_ABATE, p.sequencial_produto "
      "SEQUENCIAL_PRODUTO,",
      "       p.codigo_produto CODIGO_PRODUTO, l.tara_embalagem TARA_EMBALAGEM, l.tara_caixa TARA_CAIXA,",
      "       l.tara_total TARA_TOTAL, l.id_linha_producao ID_LINHA_PRODUCAO, NVL(l.cancelado, 0) CANCELADO,",
      "       (SELECT COUNT(*) FROM veska_pcp.lote_entrada l2, veska_ven.item_recepcao_produto i2,",
      "               veska_ven.recepcao_produto r2",
      "         WHERE l2.numero_caixa = l.numero_caixa AND i2.id_item_recepcao_produto = "
      "l2.id_item_recepcao_produto",
      "           AND r2.id_recepcao_produto = i2.id_recepcao_produto AND r2.tipo_recepcao = " +
          CodigoSQL(kTipoRetornoEstoque),
      "           AND NVL(l2.expedido, 0) = 0) DEVOLVIDO,",
      "       DECODE(NVL(l.expedido, 0), 1, 1, DECODE(l.id_item_pedido_lote, NULL, 0, 1)) EXPEDIDO,",
      "       (SELECT COUNT(*) FROM veska_pcp.lote_entrada l3",
      "         WHERE l3.numero_caixa = l.numero_caixa AND l3.id_item_recepcao_produto IS NOT NULL) "
      "TEM_RECEPCAO,",
      "       (SELECT COUNT(*) FROM veska_pcp.lote_entrada l4",
      "         WHERE l4.numero_caixa = l.numero_caixa AND l4.id_item_pedido_lote IS NOT NULL) TEM_ITEM_LOTE",
      "  FROM veska_pcp.lote_entrada l, veska_ven.item_recepcao_produto i, veska_ven.recepcao_produto r,",
      "       veska_ven.produto p",
      " WHERE l.numero_caixa = :NUMERO_CAIXA",
      "   AND i.id_item_recepcao_produto(+) = l.id_item_recepcao_produto",
      "   AND r.id_recepcao_produto(+) = i.id_recepcao_produto",
      "   AND NVL(r.codigo_empresa, :CODIGO_EMPRESA) = :CODIGO_EMPRESA",
      "   AND p.sequencial_produto = l.sequencial_produto",
      " ORDER BY l.id_lote_entrada DESC"});
}

TCaixaNaNota ConfereCaixaNaNota(const db::Variant& idRecepcao, const db::Variant& sequencialNota,
                                const std::string& numeroCaixa) {
  db::TQuery q;
  q.DatabaseName = "Data_Base";
  const std::string colunas =
      "SELECT l.numero_caixa NUMERO_CAIXA, p.codigo_produto CODIGO_PRODUTO, NVL(l.peso_expedido, l.peso) "
      "PESO, "
      "l.quantidade QUANTIDADE, (SELECT COUNT(*) FROM veska_ven.item_recepcao_produto i "
      "WHERE i.id_recepcao_produto = :recepcao AND i.numero_caixa = l.numero_caixa) CAIXA_JA_LIDA ";
  q.SQL.SetText(
      colunas +
      "FROM veska_mat.nota_saida n, veska_ven.item_pedido ip, veska_ven.item_pedido_lote ipl, "
      "veska_pcp.lote_entrada l, veska_ven.produto p "
      "WHERE n.sequencial_nota_saida = :nota AND ip.sequencial_pedido = n.sequencial_pedido "
      "AND ipl.sequencial_item_pedido = ip.sequencial_item_pedido "
      "AND ipl.sequencial_nota_saida = n.sequencial_nota_saida "
      "AND l.id_item_pedido_lote = ipl.id_item_pedido_lote AND l.numero_caixa = :caixa "
      "AND p.sequencial_produto(+) = l.sequencial_produto "
      "UNION " +
      colunas +
      "FROM veska_mat.nota_saida n, veska_pdv.cupom c, veska_pdv.cupom_item ci, veska_pcp.lote_entrada l, "
      "veska_ven.produto p WHERE n.sequencial_nota_saida = :nota AND c.id_cupom = n.id_cupom "
      "AND ci.id_cupom = c.id_cupom AND l.id_lote_entrada = ci.id_lote_entrada AND l.numero_caixa = :caixa "
      "AND p.sequencial_produto(+) = l.sequencial_produto");
  q.ParamByName("recepcao").SetValue(idRecepcao);
  q.ParamByName("nota").SetValue(sequencialNota);
  q.ParamByName("caixa").SetAsString(numeroCaixa);
  q.Open();
  TCaixaNaNota r;
  if (q.IsEmpty()) return r;
  if (q.FieldByName("CAIXA_JA_LIDA").AsInteger() > 0) {
    r.situacao = TCaixaNaNota::Situacao::JaLida;
    return r;
  }
  r.situacao = TCaixaNaNota::Situacao::Encontrada;
  r.codigoProduto = q.FieldByName("CODIGO_PRODUTO").AsString();
  r.quantidade = q.FieldByName("QUANTIDADE").AsString();
  return r;
}

TLeituraCaixaRetorno::TLeituraCaixaRetorno(TLayoutCodigoBarras& layout, db::TQuery& registro,
                                           const std::string& barras, const std::string& codigoFabrica)
    : layout_(layout), registro_(registro), barras_(forms::Trim(barras)), codigoFabrica_(codigoFabrica) {
  layout_.Carrega(barras_);
}

bool TLeituraCaixaRetorno::NoCodigo(const char* coluna) const {
  const ItemLayout* item = layout_.Item(coluna);
  return item && item->posicao > 0 && item->digitos > 0;
}

std::optional<TRecusaCaixa> TLeituraCaixaRetorno::LeNumeroCaixa() {
  const int L = static_cast<int>(barras_.size());
  int D = 0;
  try {
    const ItemLayout* item = layout_.Item("NUMERO_CAIXA");
    if (!item) throw forms::Exception("sem número da caixa");
    D = item->digitos;
    if (!codigoFabrica_.empty())
      if (const ItemLayout* fab = layout_.Item("CODIGO_FABRICA")) D += fab->digitos;
    Caixa = item->posicao >= 1 && item->posicao <= L
                ? barras_.substr(static_cast<size_t>(item->posicao - 1), static_cast<size_t>(D))
                : std::string();
  } catch (...) {
    return Recusa(
        "Problemas ao pegar o número da caixa do Código de barras de " + std::to_string(L) + " posições!", 22,
        true);
  }
  if (static_cast<int>(Caixa.size()) != D)
    return Recusa("Número da caixa (" + Caixa + ") inválido!\rCódigo de Barras de " + std::to_string(L) +
                      " posições exige caixa com " + std::to_string(D) + " dígitos.",
                  20, false);
  DigitosCaixa = layout_.Item("NUMERO_CAIXA")->digitos;
  return std::nullopt;
}

void TLeituraCaixaRetorno::AbreRegistro(int empresa) {
  registro_.Close();
  registro_.ParamByName("NUMERO_CAIXA").SetAsString(Caixa);
  registro_.ParamByName("CODIGO_EMPRESA").SetAsInteger(empresa);
  registro_.Open();
}

std::optional<TRecusaCaixa> TLeituraCaixaRetorno::IdentificaProduto() {
  Registro = !registro_.IsEmpty();
  if (Registro) {
    SequencialProduto = Campo("SEQUENCIAL_PRODUTO").AsFloat();
    CodigoProduto = Campo("CODIGO_PRODUTO").AsString();
    if (Campo("CANCELADO").AsInteger() == 1)
      return Recusa("Esta caixa está cancelada. Não será possível recepcioná-la!", 18, true);
    const int64_t devolvido = Campo("DEVOLVIDO").AsInteger(), expedido = Campo("EXPEDIDO").AsInteger();
    if (devolvido != 0 && devolvido >= expedido)
      return Recusa("Este produto já Retornou ao Estoque!", 28, true);
    const int64_t itemLote = Campo("TEM_ITEM_LOTE").AsInteger();
    if (itemLote != 0 && (expedido == 0 || itemLote < Campo("TEM_RECEPCAO").AsInteger()))
      return Recusa("Tipo Recepção inválido! Este produto não foi expedido!", 18, true);
    return std::nullopt;
  }
  const auto ean = DoCodigo("EAN13");
  db::TQuery p;
  p.DatabaseName = "Data_Base";
  bool achou = false;
  try {
    if (ean) {
      for (const char* padrao : {"'%' || :ean", ":ean || '%'"}) {
        p.Close();
        p.SQL.SetText(std::string("SELECT p.sequencial_produto, p.codigo_produto FROM veska_ven.produto p, "
                                  "veska_ven.produto_ean e WHERE e.sequencial_produto = p.sequencial_produto "
                                  "AND e.codigo_ean LIKE ") +
                      padrao);
        p.ParamByName("ean").SetAsString(*ean);
        p.Open();
        if (!p.IsEmpty()) {
          achou = true;
          break;
        }
      }
    }
  } catch (...) {
    achou = false;
  }
  if (!achou)
    return Recusa(
        "Código EAN do produto não cadastrado ou parametrizado com quantidade de dígitos diferente no "
        "cadastro de "
        "\"Parâmetros de Código de Barras\"!",
        19, true);
  SequencialProduto = p.Fields(0).AsFloat();
  CodigoProduto = p.Fields(1).AsString();
  return std::nullopt;
}

std::optional<TRecusaCaixa> TLeituraCaixaRetorno::LePesoEQuantidade() {
  Decimais = 2;
  if (const ItemLayout* d = layout_.Item("NUMERO_DECIMAIS"); d && d->posicao != 0)
    Decimais = static_cast<int>(NumeroDoTexto(DoCodigo("NUMERO_DECIMAIS").value_or(""), 0));
  const double fator = std::pow(10.0, Decimais);
  Peso = Registro ? Campo("PESO").AsFloat() : NumeroDoTexto(DoCodigo("PESO_LIQUIDO").value_or(""), 0) / fator;
  if (Peso == 0) return Recusa("Peso do produto deve ser maior que zero!", 26, true);
  Quantidade = 1;
  if (Registro)
    Quantidade = Campo("QUANTIDADE").AsFloat();
  else if (NoCodigo("QUANTIDADE"))
    Quantidade = NumeroDoTexto(DoCodigo("QUANTIDADE").value_or(""), 1);
  if (Quantidade <= 0) Quantidade = 1;
  return std::nullopt;
}

std::optional<TRecusaCaixa> TLeituraCaixaRetorno::LeTaraTotal(double taraProduto) {
  TaraTotal = taraProduto;
  if (Registro) {
    TaraTotal = Campo("TARA_TOTAL").IsNull() ? taraProduto : Campo("TARA_TOTAL").AsFloat();
    IdLinhaProducao = Campo("ID_LINHA_PRODUCAO").AsFloat();
  } else if (NoCodigo("TARA_TOTAL")) {
    double v = 0;
    if (!forms::TryStrToFloat(DoCodigo("TARA_TOTAL").value_or(""), v))
      return Recusa("Problemas ao obter a \"Tara Total\" !", 26, true);
    TaraTotal = v / std::pow(10.0, Decimais);
  }
  return std::nullopt;
}

std::optional<TRecusaCaixa> TLeituraCaixaRetorno::LeDataProducao() {
  try {
    if (Registro) {
      Producao = Campo("DATA_PRODUCAO").AsFloat();
    } else if (const ItemLayout* d = layout_.Item("DATA_PRODUCAO"); d && d->posicao != 0) {
      const std::string s = DoCodigo("DATA_PRODUCAO").value_or("");
      auto parte = [&](size_t i) {
        double v = 0;
        return s.size() >= i + 2 && forms::TryStrToFloat(s.substr(i, 2), v) ? static_cast<int>(v) : 1;
      };
      Producao = forms::EncodeDate(2000 + parte(0), parte(2), parte(4));
    } else {
      Producao = DataHoraServidor();
    }
  } catch (...) {
    return Recusa("Data inválida!", 28, true);
  }
  return std::nullopt;
}

std::optional<forms::TDateTime> TLeituraCaixaRetorno::DataAbateDoRegistro() const {
  if (!Registro || Campo("DATA_ABATE").IsNull()) return std::nullopt;
  return Campo("DATA_ABATE").AsFloat();
}

}  // namespace recepcao
