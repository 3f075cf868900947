// The read of an own box code without the window: box number, box lookup, product and values.
#include "reception/U_Recepcao_Leitura_Caixa.h"

#include "base/U_VESKA.h"
#include "forms/core/SysUtils.h"

namespace recepcao {

namespace {

std::string N(int64_t n) {
  return std::to_string(n);
}

// A LIKE pattern that matches the text itself: its wildcards are escaped with "\".
std::string EscapaLike(const std::string& texto) {
  std::string s;
  for (char c : texto) {
    if (c == '%' || c == '_' || c == '\\') s += '\\';
    s += c;
  }
  return s;
}

bool MovimentacaoManual(const db::TField& f) {
  return forms::UpperCase(forms::Trim(f.AsString())) == "M";
}

const char* const kMensagemEan =
    "Código EAN do produto não cadastrado ou parametrizado com quantidade de dígitos diferente no cadastro "
    "de "
    "\"Parâmetros de Código de Barras\"!";
const char* const kMensagemManual =
    "Atenção! Produto informado está parametrizado como movimentação manual, verifique o cadastro do "
    "Produto.";

}  // namespace

std::optional<double> PecasDigitadas(const std::string& texto) {
  double pecas = 0;
  if (!forms::TryStrToFloat(forms::Trim(texto), pecas)) return std::nullopt;
  return pecas;
}

std::optional<double> TaraDigitada(const std::string& texto) {
  const std::string t = forms::Trim(texto);
  double tara = 0;
  if (!t.empty() && !forms::TryStrToFloat(t, tara)) return std::nullopt;
  return tara;
}

TLeituraCaixa::TLeituraCaixa() {
  Q_LocalizaCaixa.DatabaseName = "Data_Base";
  // The produced boxes of the number (in receptions of the company or in none) and the boxes
  // the company expects; a transfer takes the expected box first.
  Q_LocalizaCaixa.SQL.Assign(std::vector<std::string>{
      "SELECT /*PRG#315*/ t.TIPO, t.PRIORIDADE, t.ID_LOTE_ENTRADA, t.PESO, t.DATA_VALIDADE, t.QUANTIDADE,",
      "       t.DATA_IMPRESSAO, t.DATA_PRODUCAO, t.DATA_ABATE, t.SEQUENCIAL_PRODUTO, t.TARA_EMBALAGEM, "
      "t.TARA_CAIXA,",
      "       t.TARA_TOTAL, t.CANCELADO, t.ID_LINHA_PRODUCAO, t.BANDA,",
      "       SUM(t.RECEBIDO) OVER (PARTITION BY t.TIPO) RECEBIDO,",
      "       SUM(t.RECEBIDO_EXPORTACAO) OVER (PARTITION BY t.TIPO) RECEBIDO_EXPORTACAO,",
      "       SUM(t.DEVOLVIDO) OVER (PARTITION BY t.TIPO) DEVOLVIDO,",
      "       SUM(t.EXPEDIDO) OVER (PARTITION BY t.TIPO) EXPEDIDO,",
      "       COUNT(*) OVER (PARTITION BY t.TIPO) TEM_RECEPCAO, t.TEM_ITEM_LOTE, t.FATURADO,",
      "       p.DIAS_VALIDADE, p.CODIGO_PRODUTO, p.TIPO_CLASSIFICACAO, p.MOVIMENTACAO_PRODUCAO",
      "  FROM (SELECT 'LOTE_ENTRADA' TIPO, DECODE(:TRANSFERENCIA, 1, 1, 0) PRIORIDADE, l.ID_LOTE_ENTRADA, "
      "l.PESO,",
      "               l.DATA_VALIDADE, l.QUANTIDADE, NVL(l.DATA_IMPRESSAO, l.DATA_PRODUCAO) DATA_IMPRESSAO,",
      "               l.DATA_PRODUCAO, l.DATA_ABATE, l.SEQUENCIAL_PRODUTO, l.TARA_EMBALAGEM, l.TARA_CAIXA, "
      "l.TARA_TOTAL,",
      "               NVL(l.CANCELADO, 0) CANCELADO, l.ID_LINHA_PRODUCAO,",
      "               CASE WHEN r.TIPO_RECEPCAO = " + recepcao::CodigoSQL(recepcao::kTipoTransferencia) +
          " AND l.ID_ITEM_PEDIDO_LOTE IS NULL AND NVL(l.EXPEDIDO, 0) = 0",
      "                    THEN 1 ELSE 0 END RECEBIDO,",
      "               CASE WHEN r.TIPO_RECEPCAO = " + recepcao::CodigoSQL(recepcao::kTipoTriangular) +
          " THEN 1 ELSE 0 END RECEBIDO_EXPORTACAO,",
      "               CASE WHEN r.TIPO_RECEPCAO = " + recepcao::CodigoSQL(recepcao::kTipoDevolucao) +
          " AND NVL(l.EXPEDIDO, 0) = 0 THEN 1 ELSE 0 END DEVOLVIDO,",
      "               CASE WHEN NVL(l.EXPEDIDO, 0) <> 0 OR l.ID_ITEM_PEDIDO_LOTE IS NOT NULL THEN 1 ELSE 0 "
      "END EXPEDIDO,",
      "               (SELECT COUNT(*) FROM VESKA_VEN.ITEM_PEDIDO_LOTE ipl, VESKA_PCP.LOTE_ENTRADA l2",
      "                 WHERE l2.NUMERO_CAIXA = :NUMERO_CAIXA AND ipl.ID_ITEM_PEDIDO_LOTE = "
      "l2.ID_ITEM_PEDIDO_LOTE)",
      "                 TEM_ITEM_LOTE,",
      "               (SELECT COUNT(*) FROM VESKA_VEN.ITEM_PEDIDO_LOTE ipl, VESKA_PCP.LOTE_ENTRADA l2,",
      "                       VESKA_VEN.ITEM_PEDIDO ip, VESKA_VEN.PEDIDO pe",
      "                 WHERE l2.NUMERO_CAIXA = :NUMERO_CAIXA AND ipl.ID_ITEM_PEDIDO_LOTE = "
      "l2.ID_ITEM_PEDIDO_LOTE",
      "                   AND ip.SEQUENCIAL_ITEM_PEDIDO = ipl.SEQUENCIAL_ITEM_PEDIDO",
      "                   AND pe.SEQUENCIAL_PEDIDO = ip.SEQUENCIAL_PEDIDO",
      "                   AND (pe.SITUACAO = 'F' OR (pe.SITUACAO = 'C' AND EXISTS (SELECT 1 FROM "
      "VESKA_MAT.NOTA_SAIDA ns",
      "                        WHERE ns.SEQUENCIAL_PEDIDO = pe.SEQUENCIAL_PEDIDO)))) FATURADO,",
      "               CASE WHEN LENGTH(l.NUMERO_CAIXA) = 16 AND SUBSTR(l.NUMERO_CAIXA, 15, 1) = 'A' THEN '1'",
      "                    WHEN LENGTH(l.NUMERO_CAIXA) = 16 AND SUBSTR(l.NUMERO_CAIXA, 15, 1) = 'B' THEN '2' "
      "END BANDA",
      "          FROM VESKA_PCP.LOTE_ENTRADA l, VESKA_VEN.ITEM_RECEPCAO_PRODUTO i, "
      "VESKA_VEN.RECEPCAO_PRODUTO r",
      "         WHERE l.NUMERO_CAIXA = :NUMERO_CAIXA",
      "           AND i.ID_ITEM_RECEPCAO_PRODUTO(+) = l.ID_ITEM_RECEPCAO_PRODUTO",
      "           AND r.ID_RECEPCAO_PRODUTO(+) = i.ID_RECEPCAO_PRODUTO",
      "           AND (r.CODIGO_EMPRESA = :CODIGO_EMPRESA OR r.ID_RECEPCAO_PRODUTO IS NULL)",
      "        UNION ALL",
      "        SELECT 'CONSISTENCIA' TIPO, DECODE(:TRANSFERENCIA, 1, 0, 1) PRIORIDADE, NULL ID_LOTE_ENTRADA, "
      "c.PESO,",
      "               c.DATA_VALIDADE, c.QUANTIDADE, NVL(c.DATA_IMPRESSAO, c.DATA_PRODUCAO) DATA_IMPRESSAO,",
      "               c.DATA_PRODUCAO, c.DATA_ABATE, c.SEQUENCIAL_PRODUTO, c.TARA_EMBALAGEM, c.TARA_CAIXA, "
      "c.TARA_TOTAL,",
      "               0 CANCELADO, c.ID_LINHA_PRODUCAO, 0 RECEBIDO, 0 RECEBIDO_EXPORTACAO, 0 DEVOLVIDO, 0 "
      "EXPEDIDO,",
      "               0 TEM_ITEM_LOTE, 0 FATURADO,",
      "               CASE WHEN LENGTH(c.NUMERO_CAIXA) = 16 AND SUBSTR(c.NUMERO_CAIXA, 15, 1) = 'A' THEN '1'",
      "                    WHEN LENGTH(c.NUMERO_CAIXA) = 16 AND SUBSTR(c.NUMERO_CAIXA, 15, 1) = 'B' THEN '2' "
      "END BANDA",
      "          FROM VESKA_VEN.CONSISTENCIA_ITEM_RECEPCAO c",
      "         WHERE c.NUMERO_CAIXA = :NUMERO_CAIXA AND c.CODIGO_EMPRESA_DESTINO = :CODIGO_EMPRESA) t,",
      "       VESKA_VEN.PRODUTO p",
      " WHERE p.SEQUENCIAL_PRODUTO = t.SEQUENCIAL_PRODUTO",
      " ORDER BY t.PRIORIDADE, t.ID_LOTE_ENTRADA, t.DATA_PRODUCAO DESC"});
  Q_LocalizaProduto.DatabaseName = "Data_Base";
  // The EAN is compared as it is: its LIKE wildcards are escaped.
  Q_LocalizaProduto.SQL.Assign(
      std::vector<std::string>{"SELECT /*PRG#315*/ P.CODIGO_PRODUTO, P.SEQUENCIAL_PRODUTO, "
                               "P.TIPO_CLASSIFICACAO , P.MOVIMENTACAO_PRODUCAO",
                               "  FROM VESKA_VEN.PRODUTO P, VESKA_VEN.PRODUTO_EAN E",
                               " WHERE E.SEQUENCIAL_PRODUTO = P.SEQUENCIAL_PRODUTO",
                               "   AND LPAD(TRIM(E.CODIGO_EAN), 13, '0') LIKE :CODIGO_BARRA ESCAPE '\\'",
                               "   AND (:CODIGO_PRODUTO = '0' OR P.CODIGO_PRODUTO = :CODIGO_PRODUTO)",
                               " ORDER BY P.SEQUENCIAL_PRODUTO"});
}

TRecusaCaixa TLeituraCaixa::Identifica(TLayoutCodigoBarras& layout, const std::string& lido,
                                       const std::string& codigoFabrica) {
  codigo = lido;
  const int64_t tamanhoCodigo = static_cast<int64_t>(codigo.size());
  layout.LocalizaParametros("", static_cast<double>(tamanhoCodigo));
  layout_ = &layout;
  etiqueta_.emplace(layout, codigo, codigoFabrica);
  const std::optional<int> tamanho = etiqueta_->TamanhoNumeroCaixa();
  if (!tamanho || *tamanho <= 0)
    return {"Problemas ao pegar o número da caixa do Código de barras de " + N(tamanhoCodigo) + " posições!",
            22};
  tamanhoCaixa = *tamanho;
  caixa = etiqueta_->NumeroCaixa();
  if (static_cast<int>(caixa.size()) < tamanhoCaixa)
    return {"Número da caixa (" + caixa + ") inválido!\rCódigo de Barras de " + N(tamanhoCodigo) +
                " posições exige caixa com " + N(tamanhoCaixa) + " dígitos.",
            20, false};
  return {};
}

void TLeituraCaixa::Localiza(int empresa, bool transferencia) {
  Q_LocalizaCaixa.Close();
  Q_LocalizaCaixa.ParamByName("NUMERO_CAIXA").SetAsString(caixa);
  Q_LocalizaCaixa.ParamByName("CODIGO_EMPRESA").SetAsInteger(empresa);
  Q_LocalizaCaixa.ParamByName("TRANSFERENCIA").SetAsInteger(transferencia ? 1 : 0);
  Q_LocalizaCaixa.Open();
  Q_LocalizaCaixa.First();
  achou_ = !Q_LocalizaCaixa.IsEmpty();
  produzida_.clear();
  if (!achou_ || Q_LocalizaCaixa.FieldByName("TIPO").AsString() == "LOTE_ENTRADA") return;
  for (Q_LocalizaCaixa.Next(); !Q_LocalizaCaixa.Eof(); Q_LocalizaCaixa.Next()) {
    if (Q_LocalizaCaixa.FieldByName("TIPO").AsString() != "LOTE_ENTRADA") continue;
    for (const char* campo : {"DATA_PRODUCAO", "DATA_ABATE", "TARA_EMBALAGEM", "TARA_CAIXA", "TARA_TOTAL"})
      produzida_[campo] = Q_LocalizaCaixa.FieldByName(campo).Value();
    break;
  }
  Q_LocalizaCaixa.First();
}

db::Variant TLeituraCaixa::DaCaixa(const char* campo) const {
  const db::Variant v = Q_LocalizaCaixa.FieldByName(campo).Value();
  if (!v.IsNull()) return v;
  const auto p = produzida_.find(campo);
  return p == produzida_.end() ? v : p->second;
}

TRecusaCaixa TLeituraCaixa::Produto(const std::string& produtoPesado, const TipoRecepcao& tipo) {
  if (!achou_) {
    bool encontrou = false;
    try {
      const std::string ean = EscapaLike(etiqueta_->Ean());
      for (const std::string& padrao : {ean + "%", "%" + ean}) {
        Q_LocalizaProduto.Close();
        Q_LocalizaProduto.ParamByName("CODIGO_BARRA").SetAsString(padrao);
        Q_LocalizaProduto.ParamByName("CODIGO_PRODUTO")
            .SetAsString(produtoPesado.empty() ? "0" : produtoPesado);
        Q_LocalizaProduto.Open();
        if (!Q_LocalizaProduto.IsEmpty()) {
          encontrou = true;
          break;
        }
      }
    } catch (const std::exception&) {
      encontrou = false;
    }
    if (!encontrou) return {kMensagemEan, 19};
    if (MovimentacaoManual(Q_LocalizaProduto.FieldByName("MOVIMENTACAO_PRODUCAO")))
      return {kMensagemManual, 19};
    sequencial = Q_LocalizaProduto.FieldByName("SEQUENCIAL_PRODUTO").AsFloat();
    codigoProduto = Q_LocalizaProduto.FieldByName("CODIGO_PRODUTO").AsString();
    classificacao = Q_LocalizaProduto.FieldByName("TIPO_CLASSIFICACAO").AsString();
    return {};
  }
  const db::TQuery& q = Q_LocalizaCaixa;
  sequencial = q.FieldByName("SEQUENCIAL_PRODUTO").AsFloat();
  codigoProduto = q.FieldByName("CODIGO_PRODUTO").AsString();
  classificacao = q.FieldByName("TIPO_CLASSIFICACAO").AsString();
  if (MovimentacaoManual(q.FieldByName("MOVIMENTACAO_PRODUCAO"))) return {kMensagemManual, 19};
  if (q.FieldByName("CANCELADO").AsInteger() == 1)
    return {"Esta caixa está cancelada. Não será possível recepcioná-la!", 18};
  if (!tipo.recusaCaixaRecebida) return {};
  if (q.FieldByName("RECEBIDO").AsInteger() != 0) return {"Este produto já foi recebido!", 28};
  if (!tipo.confereExpedicao) return {};
  const int64_t til = q.FieldByName("TEM_ITEM_LOTE").AsInteger();
  const int64_t exp = q.FieldByName("EXPEDIDO").AsInteger();
  const int64_t tr = q.FieldByName("TEM_RECEPCAO").AsInteger();
  if (til != 0 && (exp == 0 || til < tr))
    return {"Tipo Recepção inválido! Este produto não foi expedido!", 18};
  if (til != 0 && exp != 0 && til >= tr)
    return {"Tipo Recepção inválido! Este produto já foi expedido ou já foi recepcionado!", 18};
  return {};
}

TRecusaCaixa TLeituraCaixa::PesoQuantidade(const TValorPesado& valor) {
  const int decimais = etiqueta_->Decimais();
  if (achou_) {
    peso = Q_LocalizaCaixa.FieldByName("PESO").AsFloat();
  } else if (valor.peso) {
    peso = *valor.peso;
  } else {
    const TValorCampo v = etiqueta_->Numero("PESO_LIQUIDO", decimais, false);
    if (v.estado != EstadoCampo::Valido)
      return {"Peso do produto(" + forms::FormatFloat("0.000", 0) + ") inválido !", 28};
    peso = v.valor;
  }
  if (peso == 0) return {"Peso do produto deve ser maior que zero!", 26};
  // A quantity slice that is not a number refuses the code.
  quantidade = 1;
  if (achou_) {
    quantidade = Q_LocalizaCaixa.FieldByName("QUANTIDADE").AsFloat();
  } else {
    const TValorCampo q = etiqueta_->Numero("QUANTIDADE", 0);
    if (q.estado == EstadoCampo::Invalido)
      return {"Quantidade (" + layout_->Campo(codigo, "QUANTIDADE").value_or("") +
                  ") do Código de Barras inválida!",
              26};
    if (q.estado == EstadoCampo::Valido) quantidade = q.valor;
  }
  if (quantidade <= 0) quantidade = 1;
  return {};
}

TRecusaCaixa TLeituraCaixa::Tares(double embalagem, double caixaTara, double total, const TValorPesado& valor,
                                  int etiquetas) {
  taraEmbalagem = embalagem;
  taraCaixa = caixaTara;
  taraTotal = total;
  if (achou_) {
    taraEmbalagem = DaCaixa("TARA_EMBALAGEM").AsFloat();
    taraCaixa = DaCaixa("TARA_CAIXA").AsFloat();
    taraTotal = DaCaixa("TARA_TOTAL").AsFloat();
    idLinhaProducao = Q_LocalizaCaixa.FieldByName("ID_LINHA_PRODUCAO").AsFloat();
    return {};
  }
  const int decimais = etiqueta_->Decimais();
  const struct {
    const char* coluna;
    const char* nome;
    double* valor;
  } tares[] = {{"TARA_EMBALAGEM", "Tara Embalagem", &taraEmbalagem},
               {"TARA_CAIXA", "Tara Caixa", &taraCaixa},
               {"TARA_TOTAL", "Tara Total", &taraTotal}};
  for (const auto& t : tares) {
    const TValorCampo v = etiqueta_->Numero(t.coluna, decimais);
    if (v.estado == EstadoCampo::Invalido)
      return {std::string("Problemas ao obter a \"") + t.nome + "\" !", 26};
    if (v.estado == EstadoCampo::Valido) {
      *t.valor = v.valor;
    } else if (t.valor == &taraTotal) {
      if (!valor.tara) return {"Problemas ao obter a \"Tara Total\" !", 26};
      if (*valor.tara != 0) taraTotal = *valor.tara / etiquetas;
    }
  }
  return {};
}

TRecusaCaixa TLeituraCaixa::DataProducao(bool rastreado) {
  dataAbate = 0;
  if (rastreado) {
    dataProducao = DataHoraServidor();
    return {};
  }
  if (achou_) {
    // A box row without a production date (an expected box whose number has no produced box)
    // takes the label's, as an unknown box does: never day zero as a date.
    if (const db::Variant producao = DaCaixa("DATA_PRODUCAO"); !producao.IsNull()) {
      dataProducao = producao.AsDateTime();
      const db::Variant abate = DaCaixa("DATA_ABATE");
      dataAbate = abate.IsNull() ? 0 : abate.AsDateTime();
      return {};
    }
  }
  const TDataCampo d = etiqueta_->DataProducao();
  if (d.estado == EstadoCampo::Invalido) return {"Data inválida!", 28};
  dataProducao = d.estado == EstadoCampo::Valido ? d.valor : DataHoraServidor();
  return {};
}

}  // namespace recepcao
