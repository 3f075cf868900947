// VESKA_VEN.PKG_RECEPCAO_PRODUTO.PPL_DIVERGENCIA_RECEPCAO: per incoming invoice and material,
// what the invoice carries against what the physical reception weighed and counted, with the
// stock adjustments, complement invoices and return invoices that settle the difference.
//
// Rules (per reception of the company in the period, or the one reception asked for, whose
// invoice is known):
// - the invoice side sums the invoice's items by material; the reception side sums the received
//   boxes (pieces and net weight) by the material of their product;
// - an entry adjustment adds surplus to stock and an exit adjustment takes a shortage out, both
//   in kilograms; a complement invoice (an incoming invoice that complements this one) adds to
//   the invoice, a return invoice (an outgoing invoice returning goods of this one) takes from it;
// - DIFERENCA_PESO = (PESO_RECEPCAO - AJUSTE_ENTRADA + AJUSTE_SAIDA)
//                    - (PESO_NOTA + PESO_NF_COMPLEMENTO - PESO_NF_DEVOLUCAO),
//   DIFERENCA_QTDE = QTDE_RECEPCAO - (QTDE_NOTA + QTDE_NF_COMPLEMENTO - QTDE_NF_DEVOLUCAO):
//   positive is a surplus, negative a shortage; DIFERENCA_AJUSTE_MANUAL = AJUSTE_SAIDA -
//   AJUSTE_ENTRADA;
// - the weight diverges beyond the product's tolerance (percent of the invoice weight), the
//   pieces on any difference; a material is listed when the invoice and the reception diverge
//   or a difference is still open (settled ones show how they were settled);
// - QTDE_REFATURAMENTO / PESO_REFATURAMENTO: what a reissued invoice would carry while a
//   difference is open (0 once settled).
#include <cmath>
#include <map>
#include <string>

#include "db/Session.h"
#include "db/oracle/OracleFormat.h"
#include "db/oracle/Packages.h"
#include "erp/Packages.h"

namespace erp {

namespace {

using db::Session;
using db::Variant;

constexpr double kEpsilon = 0.0005;

struct Linha {
  Variant sequencialProduto, codigoProduto, codigoMaterial, almoxarifado, descricao;
  double tolerancia = 0;
  bool naNota = false;
  double qtdeNota = 0, pesoNota = 0, qtdeRecepcao = 0, pesoRecepcao = 0, ajusteEntrada = 0, ajusteSaida = 0,
         qtdeComplemento = 0, pesoComplemento = 0, qtdeDevolucao = 0, pesoDevolucao = 0;
  double DiferencaPeso() const {
    return (pesoRecepcao - ajusteEntrada + ajusteSaida) - (pesoNota + pesoComplemento - pesoDevolucao);
  }
  double DiferencaQtde() const { return qtdeRecepcao - (qtdeNota + qtdeComplemento - qtdeDevolucao); }
  double Limite() const { return std::fabs(pesoNota) * tolerancia / 100.0 + kEpsilon; }
  bool PesoAberto() const { return std::fabs(DiferencaPeso()) > Limite(); }
  bool QtdeAberta() const { return std::fabs(DiferencaQtde()) > kEpsilon; }
  bool Aberta() const { return PesoAberto() || QtdeAberta(); }
  // The invoice and the reception differ before anything settled them.
  bool Divergiu() const {
    return std::fabs(pesoRecepcao - pesoNota) > Limite() || std::fabs(qtdeRecepcao - qtdeNota) > kEpsilon;
  }
};

std::string Kg(double v) {
  return db::oracle::FormatNumber(v, "FM999G999G990D000", db::oracle::Nls{});
}
std::string Pc(double v) {
  return db::oracle::FormatNumber(v, "FM999G999G990", db::oracle::Nls{});
}
double Num(const Variant& v) {
  return v.IsNull() ? 0.0 : v.AsFloat();
}

std::string ComoResolver(const Linha& l) {
  if (!l.Aberta()) return "Divergência resolvida.";
  const double dp = l.PesoAberto() ? l.DiferencaPeso() : 0, dq = l.QtdeAberta() ? l.DiferencaQtde() : 0;
  std::string prefixo;
  if (!l.naNota)
    prefixo = "Produto recebido sem nota fiscal. ";
  else if (l.qtdeRecepcao == 0 && l.pesoRecepcao == 0)
    prefixo = "Produto da nota não recebido. ";
  if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0))
    return prefixo + "Peso e peças divergem em sentidos opostos (" + Kg(dp) + " Kg, " + Pc(dq) +
           " Pç). Solicitar o refaturamento da nota com " +
           Kg(l.pesoNota + l.pesoComplemento - l.pesoDevolucao + dp) + " Kg e " +
           Pc(l.qtdeNota + l.qtdeComplemento - l.qtdeDevolucao + dq) + " Pç.";
  // Only the measures still open are named; an adjustment settles weight only.
  std::string quanto;
  if (dp != 0) quanto = Kg(std::fabs(dp)) + " Kg";
  if (dq != 0) quanto += (quanto.empty() ? "" : " e ") + Pc(std::fabs(dq)) + " Pç";
  const std::string ajuste = dp != 0 ? Kg(std::fabs(dp)) + " Kg" : std::string();
  if (dp < 0 || dq < 0)
    return prefixo + "Falta de " + quanto + ". Emitir nota fiscal de devolução ao fornecedor" +
           (ajuste.empty() ? "" : " ou lançar ajuste de saída de " + ajuste) + ".";
  return prefixo + "Sobra de " + quanto + ". Solicitar ao fornecedor nota fiscal de complemento" +
         (ajuste.empty() ? "" : " ou lançar ajuste de entrada de " + ajuste) + ".";
}

// The invoice's summary, the same on every row of the reception.
std::string Divergencia(const std::map<std::string, Linha>& linhas) {
  int abertas = 0;
  double pn = 0, qn = 0, pr = 0, qr = 0, dp = 0, dq = 0;
  for (const auto& [chave, l] : linhas) {
    if (l.Aberta()) ++abertas;
    pn += l.pesoNota, qn += l.qtdeNota, pr += l.pesoRecepcao, qr += l.qtdeRecepcao;
    dp += l.DiferencaPeso(), dq += l.DiferencaQtde();
  }
  std::string s = abertas == 0 ? std::string("Nenhuma divergência pendente.")
                               : std::to_string(abertas) + " produto(s) com divergência pendente.";
  return s + " Nota: " + Kg(pn) + " Kg / " + Pc(qn) + " Pç. Recepção: " + Kg(pr) + " Kg / " + Pc(qr) +
         " Pç. Diferença: " + Kg(dp) + " Kg / " + Pc(dq) + " Pç.";
}

template <class F>
void ForEachRow(Session& s, const std::string& sql, const db::ParamValues& params, F&& f) {
  auto st = s.Prepare(sql);
  st->Bind(params);
  while (st->Step()) f(*st);
  st->Reset();
}

// The key of a material; a product without a material stands on its own.
std::string Chave(const Variant& material, const Variant& produto) {
  return material.IsNull() ? "P" + produto.AsString() : "M" + material.AsString();
}

db::oracle::TableRows Divergencias(Session& s, const db::oracle::PackageArgs& a) {
  db::oracle::TableRows out;
  const db::ParamValues filtro = {{"empresa", a[0]}, {"id", a[1]}, {"inicio", a[2]}, {"fim", a[3]}};
  struct Recepcao {
    Variant id, nota, numero, serie, fornecedor, almoxarifado;
  };
  std::vector<Recepcao> recepcoes;
  ForEachRow(s,
             "SELECT r.id_recepcao_produto, n.sequencial_nota_entrada, n.nota_entrada, n.serie,"
             "       NVL(n.codigo_fornecedor, n.codigo_cliente), r.codigo_almoxarifado"
             "  FROM veska_ven.recepcao_produto r, veska_mat.nota_entrada n"
             " WHERE r.codigo_empresa = :empresa"
             "   AND (NVL(:id, 0) = 0 OR r.id_recepcao_produto = :id)"
             "   AND (:inicio IS NULL OR r.data_recepcao >= TRUNC(:inicio))"
             "   AND (:fim IS NULL OR r.data_recepcao < TRUNC(:fim) + 1)"
             "   AND n.sequencial_nota_entrada = r.sequencial_nota_entrada"
             " ORDER BY r.id_recepcao_produto",
             filtro, [&](db::Statement& st) {
               recepcoes.push_back(
                   {st.Column(0), st.Column(1), st.Column(2), st.Column(3), st.Column(4), st.Column(5)});
             });
  for (const Recepcao& r : recepcoes) {
    std::map<std::string, Linha> linhas;
    const db::ParamValues chaves = {{"id", r.id}, {"nota", r.nota}};
    // The product of a material (its first), for the code and description of invoice lines.
    auto produtoDe = [&](Linha& l) {
      ForEachRow(
          s,
          "SELECT p.sequencial_produto, p.codigo_produto, p.descricao, p.tolerancia_recepcao"
          "  FROM veska_ven.produto p WHERE p.codigo_material = :material ORDER BY p.sequencial_produto",
          {{"material", l.codigoMaterial}}, [&](db::Statement& st) {
            if (!l.sequencialProduto.IsNull()) return;
            l.sequencialProduto = st.Column(0), l.codigoProduto = st.Column(1), l.descricao = st.Column(2);
            l.tolerancia = Num(st.Column(3));
          });
    };
    ForEachRow(s,
               "SELECT ie.codigo_material, MIN(ie.codigo_almoxarifado), SUM(NVL(ie.quantidade, 0)), "
               "SUM(NVL(ie.peso, 0))"
               "  FROM veska_mat.item_entrada ie WHERE ie.sequencial_nota_entrada = :nota"
               " GROUP BY ie.codigo_material",
               chaves, [&](db::Statement& st) {
                 Linha& l = linhas[Chave(st.Column(0), Variant())];
                 l.codigoMaterial = st.Column(0), l.almoxarifado = st.Column(1);
                 l.naNota = true;
                 l.qtdeNota = Num(st.Column(2)), l.pesoNota = Num(st.Column(3));
               });
    for (auto& [chave, l] : linhas) produtoDe(l);
    ForEachRow(s,
               "SELECT p.codigo_material, p.sequencial_produto, p.codigo_produto, p.descricao, "
               "p.tolerancia_recepcao,"
               "       SUM(NVL(i.quantidade, 0)), SUM(NVL(i.peso, 0))"
               "  FROM veska_ven.item_recepcao_produto i, veska_ven.produto p"
               " WHERE i.id_recepcao_produto = :id AND p.sequencial_produto = i.sequencial_produto"
               " GROUP BY p.codigo_material, p.sequencial_produto, p.codigo_produto, p.descricao, "
               "p.tolerancia_recepcao"
               " ORDER BY p.sequencial_produto",
               chaves, [&](db::Statement& st) {
                 Linha& l = linhas[Chave(st.Column(0), st.Column(1))];
                 if (l.sequencialProduto.IsNull()) {
                   l.codigoMaterial = st.Column(0), l.sequencialProduto = st.Column(1),
                   l.codigoProduto = st.Column(2);
                   l.descricao = st.Column(3), l.tolerancia = Num(st.Column(4));
                 }
                 l.qtdeRecepcao += Num(st.Column(5)), l.pesoRecepcao += Num(st.Column(6));
               });
    // Only materials the invoice or the reception has: settlements of others are not this
    // reception's divergence.
    auto conhecida = [&](const Variant& material) -> Linha* {
      auto it = linhas.find(Chave(material, Variant()));
      return it == linhas.end() ? nullptr : &it->second;
    };
    ForEachRow(
        s,
        "SELECT aj.codigo_material, SUM(DECODE(aj.tipo_ajuste, 'E', NVL(aj.quantidade, 0), 0)),"
        "       SUM(DECODE(aj.tipo_ajuste, 'S', NVL(aj.quantidade, 0), 0))"
        "  FROM veska_mat.ajuste_estoque aj WHERE aj.id_recepcao_produto = :id GROUP BY aj.codigo_material",
        chaves, [&](db::Statement& st) {
          if (Linha* l = conhecida(st.Column(0)))
            l->ajusteEntrada += Num(st.Column(1)), l->ajusteSaida += Num(st.Column(2));
        });
    ForEachRow(s,
               "SELECT ie.codigo_material, SUM(NVL(ie.quantidade, 0)), SUM(NVL(ie.peso, 0))"
               "  FROM veska_mat.nota_entrada c, veska_mat.item_entrada ie"
               " WHERE c.sequencial_nota_complementada = :nota"
               "   AND ie.sequencial_nota_entrada = c.sequencial_nota_entrada"
               " GROUP BY ie.codigo_material",
               chaves, [&](db::Statement& st) {
                 if (Linha* l = conhecida(st.Column(0)))
                   l->qtdeComplemento += Num(st.Column(1)), l->pesoComplemento += Num(st.Column(2));
               });
    ForEachRow(s,
               "SELECT p.codigo_material, SUM(NVL(it.quantidade, 0)), SUM(NVL(it.peso, 0))"
               "  FROM veska_mat.nota_saida ns, veska_ven.item_saida_produto it, veska_ven.produto p"
               " WHERE ns.sequencial_nota_entrada = :nota"
               "   AND it.sequencial_nota_saida = ns.sequencial_nota_saida"
               "   AND p.sequencial_produto = it.sequencial_produto"
               " GROUP BY p.codigo_material",
               chaves, [&](db::Statement& st) {
                 if (Linha* l = conhecida(st.Column(0)))
                   l->qtdeDevolucao += Num(st.Column(1)), l->pesoDevolucao += Num(st.Column(2));
               });
    const std::string divergencia = Divergencia(linhas);
    for (auto& [chave, l] : linhas) {
      if (!l.Divergiu() && !l.Aberta()) continue;
      const double dp = l.DiferencaPeso(), dq = l.DiferencaQtde();
      const bool aberta = l.Aberta();
      const Variant descricao =
          l.descricao.IsNull() ? Variant("MATERIAL " + l.codigoMaterial.AsString()) : l.descricao;
      out.push_back({r.nota,
                     r.numero,
                     r.serie,
                     r.id,
                     r.fornecedor,
                     Variant(l.naNota ? "N" : "R"),
                     l.codigoProduto,
                     l.sequencialProduto,
                     l.codigoProduto,
                     l.codigoMaterial,
                     l.codigoMaterial,
                     l.almoxarifado.IsNull() ? r.almoxarifado : l.almoxarifado,
                     descricao,
                     Variant(l.tolerancia),
                     Variant(l.qtdeNota),
                     Variant(l.pesoNota),
                     Variant(l.qtdeRecepcao),
                     Variant(l.pesoRecepcao),
                     Variant(l.ajusteEntrada),
                     Variant(l.ajusteSaida),
                     Variant(l.qtdeComplemento),
                     Variant(l.pesoComplemento),
                     Variant(l.qtdeDevolucao),
                     Variant(l.pesoDevolucao),
                     Variant(dp),
                     Variant(dq),
                     Variant(l.ajusteSaida - l.ajusteEntrada),
                     Variant(ComoResolver(l)),
                     Variant(aberta ? l.qtdeNota + l.qtdeComplemento - l.qtdeDevolucao + dq : 0.0),
                     Variant(aberta ? l.pesoNota + l.pesoComplemento - l.pesoDevolucao + dp : 0.0),
                     Variant(divergencia)});
    }
  }
  return out;
}

}  // namespace

void RegisterDivergencePackages() {
  const char* const kNumero = "NUMBER(10)";
  const char* const kMedida = "NUMBER(15,3)";
  db::oracle::Packages::Instance().RegisterTableFunction(
      "VESKA_VEN.PKG_RECEPCAO_PRODUTO.PPL_DIVERGENCIA_RECEPCAO",
      {{"SEQUENCIAL_NOTA_ENTRADA", kNumero},
       {"NOTA_ENTRADA", kNumero},
       {"SERIE", "VARCHAR2(3)"},
       {"ID_RECEPCAO_PRODUTO", "NUMBER(12)"},
       {"CODIGO_FORN_CLI", kNumero},
       {"TIPO", "VARCHAR2(1)"},
       {"CODIGO_PRODUTO", "VARCHAR2(20)"},
       {"SEQUENCIAL_PRODUTO", kNumero},
       {"CODIGO_PRODUTO_FILHO", "VARCHAR2(20)"},
       {"CODIGO_MATERIAL", kNumero},
       {"CODIGO_MATERIAL_FILHO", kNumero},
       {"CODIGO_ALMOXARIFADO", "NUMBER(5)"},
       {"DESCRICAO_MATERIAL", "VARCHAR2(120)"},
       {"TOLERANCIA", "NUMBER(7,3)"},
       {"QTDE_NOTA", kMedida},
       {"PESO_NOTA", kMedida},
       {"QTDE_RECEPCAO", kMedida},
       {"PESO_RECEPCAO", kMedida},
       {"AJUSTE_ENTRADA", kMedida},
       {"AJUSTE_SAIDA", kMedida},
       {"QTDE_NF_COMPLEMENTO", kMedida},
       {"PESO_NF_COMPLEMENTO", kMedida},
       {"QTDE_NF_DEVOLUCAO", kMedida},
       {"PESO_NF_DEVOLUCAO", kMedida},
       {"DIFERENCA_PESO", kMedida},
       {"DIFERENCA_QTDE", kMedida},
       {"DIFERENCA_AJUSTE_MANUAL", kMedida},
       {"COMO_RESOLVER", "VARCHAR2(4000)"},
       {"QTDE_REFATURAMENTO", kMedida},
       {"PESO_REFATURAMENTO", kMedida},
       {"DIVERGENCIA", "VARCHAR2(4000)"}},
      4, Divergencias);
}

}  // namespace erp
