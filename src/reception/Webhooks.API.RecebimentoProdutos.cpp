#include "reception/Webhooks.API.RecebimentoProdutos.h"

#include "base/Webhooks.API.Conn.h"
#include "db/EDatabaseError.h"
#include "forms/core/SysUtils.h"

TRecebimentoProdutos::TRecebimentoProdutos()
    : TRecepcaoDados("TRecepcaoDados"), TRecepcaoItem("TRecepcaoItem") {
  TRecepcaoDados.DatabaseName = "Data_Base";
  TRecepcaoDados.SQL.Assign(std::vector<std::string>{
      "SELECT r.codigo_empresa \"codigo_empresa\",", "       r.id_recepcao_produto \"id_recebimento\",",
      "       r.tipo_recepcao \"tipo_recepcao\",", "       r.tipo_documento \"tipo_documento\",",
      "       TO_CHAR(NVL(r.numero_nota_entrada, r.numero_romaneio)) \"documento\",",
      "       r.serie \"serie\",", "       e.cpf_cnpj \"cnpj\",", "       r.data_recepcao \"data\",",
      "       r.id_recepcao_produto id_recepcao",
      "  FROM veska_ven.recepcao_produto r, veska_ven.entidade e, veska_mat.nota_entrada n",
      " WHERE e.id_entidade = r.id_entidade",
      "   AND n.sequencial_nota_entrada(+) = r.sequencial_nota_entrada",
      "   AND r.id_recepcao_produto = :id_recepcao_produto", "   AND :devolucao = 'N'",
      // A return batch of the returns bulletin.
      "UNION ALL", "SELECT b.codigo_empresa \"codigo_empresa\",",
      "       l.id_lote_devolucao \"id_recebimento\",", "       b.tipo_refaturamento \"tipo_recepcao\",",
      "       'N' \"tipo_documento\",", "       TO_CHAR(l.nota_entrada) \"documento\",",
      "       l.serie \"serie\",", "       e.cpf_cnpj \"cnpj\",", "       b.data_boletim \"data\",",
      "       b.id_boletim_ocorrencia_dev id_recepcao",
      "  FROM veska_ven.lote_devolucao l, veska_ven.boletim_ocorrencia_dev b, veska_ven.entidade e",
      " WHERE b.id_boletim_ocorrencia_dev = l.id_boletim_ocorrencia_dev",
      "   AND e.codigo_entidade(+) = b.codigo_cliente", "   AND l.id_lote_devolucao = :id_recepcao_produto",
      "   AND :devolucao = 'S'"});
  TRecepcaoItem.DatabaseName = "Data_Base";
  TRecepcaoItem.SQL.Assign(std::vector<std::string>{
      // The code goes as a number; the sums in the columns' own decimals, free of float noise.
      "SELECT TO_NUMBER(p.codigo_produto) \"codigo_produto\",",
      "       ROUND(SUM(NVL(i.quantidade, 0)), 0) \"quantidade\",",
      "       ROUND(SUM(NVL(i.peso, 0)), 3) \"peso\"",
      "  FROM veska_ven.item_recepcao_produto i, veska_ven.produto p",
      " WHERE p.sequencial_produto = i.sequencial_produto", "   AND i.id_recepcao_produto = :id_recepcao",
      "   AND :devolucao = 'N'", " GROUP BY p.codigo_produto", "UNION ALL",
      "SELECT TO_NUMBER(p.codigo_produto) \"codigo_produto\",",
      "       NVL(bi.quantidade, 0) \"quantidade\",", "       NVL(bi.peso, 0) \"peso\"",
      "  FROM veska_ven.boletim_ocorrencia_dev_item bi, veska_ven.produto p",
      " WHERE p.sequencial_produto = bi.sequencial_produto",
      "   AND bi.id_boletim_ocorrencia_dev = :id_recepcao", "   AND :devolucao = 'S'",
      " ORDER BY \"codigo_produto\""});
}

TRecebimentoProdutos::~TRecebimentoProdutos() = default;

net::JsonValue TRecebimentoProdutos::LinhaJson(const db::TDataSet& ds, const std::string& semColuna) {
  net::JsonValue obj = net::JsonValue::Object();
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const db::TField& f = ds.Fields(i);
    const std::string nome = forms::LowerCase(f.FieldName());
    if (!semColuna.empty() && nome == semColuna) continue;
    net::JsonValue v;
    switch (f.DataType()) {
      case db::FieldType::String:
      case db::FieldType::FixedChar:
      case db::FieldType::Memo:
        v = f.IsNull() ? std::string() : f.AsString();
        break;
      case db::FieldType::Integer:
        v = f.IsNull() ? int64_t{0} : f.AsInteger();
        break;
      case db::FieldType::Float:
        v = f.IsNull() ? 0.0 : f.AsFloat();
        break;
      case db::FieldType::Boolean:
        v = !f.IsNull() && f.AsBoolean();
        break;
      case db::FieldType::BCD:
        v = f.IsNull() ? net::JsonValue() : net::JsonValue(f.AsFloat());
        break;
      case db::FieldType::Date:
        v = f.IsNull() ? net::JsonValue()
                       : net::JsonValue(forms::FormatDateTime("yyyy-mm-dd", f.AsDateTime()));
        break;
      case db::FieldType::DateTime:
        v = f.IsNull() ? net::JsonValue()
                       : net::JsonValue(forms::FormatDateTime("yyyy-mm-dd hh:nn:ss", f.AsDateTime()));
        break;
      case db::FieldType::Blob: {
        v = net::JsonValue::Array();
        if (!f.IsNull())
          for (unsigned char c : f.AsString()) v.Push(static_cast<int>(c));
        break;
      }
      default:
        throw db::EDatabaseError("Tipo de campo não suportado: " + f.FieldName());
    }
    obj.Add(nome, std::move(v));
  }
  return obj;
}

net::JsonValue TRecebimentoProdutos::Documento(const std::string& AId_Recebimento_Fisico,
                                               const std::string& AOperacao) {
  net::JsonValue doc = net::JsonValue::Object();
  doc.Add("documento", kRecurso);
  doc.Add("operacao", TConexao::RetornaOperacao(AOperacao));
  // The id goes as a number, written as the text received.
  doc.Add("id_integracao", net::JsonValue::NumberText(forms::Trim(AId_Recebimento_Fisico)));
  net::JsonValue& dados = doc.Add("dados", LinhaJson(TRecepcaoDados, "id_recepcao"));
  net::JsonValue& itens = dados.Add("itens", net::JsonValue::Array());
  const int volta = TRecepcaoItem.RecNo();
  for (TRecepcaoItem.First(); !TRecepcaoItem.Eof(); TRecepcaoItem.Next())
    itens.Push(LinhaJson(TRecepcaoItem));
  if (volta > 0) TRecepcaoItem.SetRecNo(volta);
  return doc;
}

net::JsonValue TRecebimentoProdutos::MontaDocumento(const std::string& AId_Recebimento_Fisico,
                                                    const std::string& ADevolucao,
                                                    const std::string& AOperacao) {
  double id = 0;
  if (!forms::TryStrToFloat(forms::Trim(AId_Recebimento_Fisico), id)) id = 0;
  TRecepcaoDados.Close();
  TRecepcaoDados.ParamByName("id_recepcao_produto").SetAsFloat(id);
  TRecepcaoDados.ParamByName("devolucao").SetAsString(ADevolucao);
  TRecepcaoDados.Open();
  if (TRecepcaoDados.IsEmpty()) throw forms::Exception("Recepção não localizada, verifique.");
  TRecepcaoItem.Close();
  TRecepcaoItem.ParamByName("devolucao").SetAsString(ADevolucao);
  TRecepcaoItem.ParamByName("id_recepcao").SetValue(TRecepcaoDados.FieldByName("ID_RECEPCAO").Value());
  TRecepcaoItem.Open();
  if (TRecepcaoItem.IsEmpty())
    throw forms::Exception("Não foi localizado item referente a recepção: " + AId_Recebimento_Fisico);
  return Documento(AId_Recebimento_Fisico, AOperacao);
}

std::string TRecebimentoProdutos::Post_RecebimentoProdutos(const std::string& AId_Recebimento_Fisico,
                                                           const std::string& ADevolucao,
                                                           const std::string& AOperacao,
                                                           const std::string& AJsonRetorno) {
  std::unique_ptr<TConexao> conexao;
  std::string resultado;
  try {
    conexao = std::make_unique<TConexao>();
    if (!conexao->RecursoHabilitado(kNomeApi, kRecurso)) return "OK";
    const std::string servico = conexao->RetornaNomeServico(kNomeApi, kRecurso);
    const net::JsonValue doc = MontaDocumento(AId_Recebimento_Fisico, ADevolucao, AOperacao);
    int status = 0;
    // The request always goes as an insert; the log records the operation itself.
    resultado = conexao->RequestJson(kNomeApi, "I", servico, AId_Recebimento_Fisico, doc, status, AOperacao,
                                     AJsonRetorno);
  } catch (const std::exception& e) {
    resultado = e.what();
  }
  return resultado;
}
