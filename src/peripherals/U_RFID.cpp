#include "peripherals/U_RFID.h"

#include <algorithm>
#include <memory>

#include "base/U_VESKA.h"
#include "db/TQuery.h"
#include "forms/Dialogs.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"

namespace {

const char* const kDataBase = "Data_Base";
const char* const kTagAlocado = "Atenção!\r\nEste Tag já está cadastrado no sistema e encontra-se alocado.";

std::unique_ptr<db::TQuery> NovaQuery() {
  auto q = std::make_unique<db::TQuery>();
  q->DatabaseName = kDataBase;
  return q;
}

std::string SemQuebras(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

// Texts are UTF-8; lengths and positions count UTF-16 code units, as the system's strings do.
size_t TamanhoSequencia(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c >> 5) == 6) return 2;
  if ((c >> 4) == 14) return 3;
  if ((c >> 3) == 30) return 4;
  return 1;
}

size_t Unidades(const std::string& s, size_t de, size_t ate) {
  size_t u = 0;
  for (size_t i = de; i < ate;) {
    const size_t n = TamanhoSequencia(static_cast<unsigned char>(s[i]));
    u += n == 4 ? 2 : 1;
    i += n;
  }
  return u;
}

// The text of s from byte `de` that spans `unidades` code units (never splitting a character).
std::string TomaUnidades(const std::string& s, size_t de, size_t unidades) {
  size_t i = de, u = 0;
  while (i < s.size() && u < unidades) {
    const size_t n = TamanhoSequencia(static_cast<unsigned char>(s[i]));
    u += n == 4 ? 2 : 1;
    i += n;
  }
  return s.substr(de, std::min(i, s.size()) - de);
}

}  // namespace

bool CarregarParametrosRFID(const std::string& estacao, devices::TClientSocket& socket,
                            const std::string& filtro, double codigoEmpresa, TReaderRFID& reader,
                            int& modeloLeitor) {
  if (estacao.empty() || codigoEmpresa == 0) return false;
  auto q = NovaQuery();
  q->SQL.Add("SELECT a.*");
  q->SQL.Add("  FROM veska_pcp.Parametro_Balanca p,");
  if (filtro == "1") q->SQL.Add("       veska.config_veska c,");
  q->SQL.Add("       veska_pcp.antena_rfid a");
  q->SQL.Add(" WHERE p.utiliza_rfid = 1");
  q->SQL.Add("   AND p.id_antena_rfid = a.id_antena_rfid");
  q->SQL.Add("   AND a.tipo_comunicacao = 'T'");
  q->SQL.Add("   AND p.estacao = :p_estacao");
  q->SQL.Add("   AND p.codigo_empresa = :p_codigo_empresa");
  if (filtro == "1") q->SQL.Add("   AND C.GERAR_ESTOQUE_ABATE = 'A'");
  q->ParamByName("p_estacao").SetAsString(estacao);
  q->ParamByName("p_codigo_empresa").SetAsFloat(codigoEmpresa);
  q->Open();
  if (q->IsEmpty()) {
    modeloLeitor = 0;
    return false;
  }
  modeloLeitor = q->FieldByName("MODELO_LEITOR").AsInteger() == 1 ? 1 : 2;
  reader.antena = static_cast<int16_t>(q->FieldByName("CODIGO_ANTENA").AsInteger());
  reader.tempoLeitura = static_cast<int32_t>(q->FieldByName("TEMPO_LEITURA").AsInteger());
  reader.delimitador = q->FieldByName("DELIMITADOR_RFID").AsString();
  reader.tamanho_tag = static_cast<int32_t>(q->FieldByName("TAMANHO_TAG").AsInteger());
  reader.codigo_empresa = codigoEmpresa;
  const std::string ip = q->FieldByName("IP").AsString();
  ConectarLeitorRFID(socket, ip, ip, q->FieldByName("Porta").Value());
  return true;
}

void ConectarLeitorRFID(devices::TClientSocket& socket, const std::string& endereco, const std::string& host,
                        const db::Variant& porta) {
  try {
    if (host.empty() || porta.IsNull() || porta.AsInteger() == 0 || socket.Active()) return;
    socket.Host = host;
    socket.Port = static_cast<int>(porta.AsInteger());
    socket.Address = endereco;
    AtivarLeitorRFID(socket, true);
  } catch (const std::exception& e) {
    forms::MessageDlg(std::string("Atenção!\r\nErro : ") + e.what(), forms::mtError, {forms::mbOK});
  }
}

void AtivarLeitorRFID(devices::TClientSocket& socket, bool ativar) {
  if (socket.Active() != ativar) socket.SetActive(ativar);
}

void EnviarEnderecoLocalRFID(devices::TClientSocket& socket) {
  socket.SendText(socket.LocalAddress() + ":" + std::to_string(socket.Port));
}

db::Variant ExtrairTagRFID(const db::Variant& mensagem, const std::string& delimitador) {
  const std::string m = mensagem.AsString();
  std::string tag;
  if (!delimitador.empty()) {
    const size_t p1 = m.find(delimitador);
    if (p1 != std::string::npos) {
      const size_t resto = p1 + delimitador.size();
      const size_t q = m.find(delimitador, resto);
      // As many characters from the first delimiter as the position of the second in the rest.
      if (q != std::string::npos) tag = SemQuebras(TomaUnidades(m, p1, Unidades(m, resto, q) + 1));
    }
  }
  return db::Variant(tag.empty() ? SemQuebras(m) : tag);
}

db::Variant ProcessarLeituraRFID(const db::Variant& mensagem, const db::Variant& /*ultimaTag*/,
                                 const TReaderRFID& reader) {
  std::string m;
  if (reader.tamanho_tag > 0)
    m = TomaUnidades(mensagem.AsString(), 0, static_cast<size_t>(reader.tamanho_tag));
  return ExtrairTagRFID(db::Variant(m), reader.delimitador);
}

void MensagemErroSocket(int codigo) {
  const auto texto = TextoErroSocket(codigo);
  forms::MessageDlg("Atenção!\n" + texto.value_or("Erro não catalogado."), forms::mtError, {forms::mbOK});
  forms::Abort();
}

void ValidarTagRFID(const db::Variant& tag) {
  if (tag.IsNull() || tag.AsString().empty()) return;
  auto q = NovaQuery();
  q->SQL.Add("SELECT t.*,");
  q->SQL.Add("       (SELECT MAX(c.descricao)");
  q->SQL.Add("          FROM veska_pcp.lote_entrada l, veska_mat.camara c");
  q->SQL.Add("         WHERE l.id_lote_entrada = t.id_lote_entrada");
  q->SQL.Add("           AND c.codigo_camara = l.codigo_camara) camara_lote_entrada,");
  q->SQL.Add("       (SELECT MAX(c.descricao)");
  q->SQL.Add("          FROM veska_pec.historico_abertura_camara_item hi,");
  q->SQL.Add("               veska_pec.historico_abertura_camara h,");
  q->SQL.Add("               veska_mat.camara c");
  q->SQL.Add("         WHERE hi.id_registro_abate = t.id_registro_abate");
  q->SQL.Add("           AND h.id_historico_abertura_camara = hi.id_historico_abertura_camara");
  q->SQL.Add("           AND c.codigo_camara = h.codigo_camara) camara_registro_abate");
  q->SQL.Add("  FROM veska_pcp.tag_rfid t");
  q->SQL.Add(" WHERE t.rfid = :tag");
  q->ParamByName("tag").SetAsString(tag.AsString());
  q->Open();
  if (q->IsEmpty()) return;
  if (q->FieldByName("ID_REGISTRO_ABATE").AsFloat() != 0)
    throw forms::Exception(
        "Atenção!\r\nEste Tag já está cadastrado no sistema e encontra-se alocado na Camara: " +
        q->FieldByName("camara_registro_abate").AsString());
  if (q->FieldByName("ID_LOTE_ENTRADA").AsFloat() != 0) throw forms::Exception(kTagAlocado);
}

std::string BuscarNumeroCaixaTagRFID(const std::string& tag) {
  if (tag.empty()) return std::string();
  auto q = NovaQuery();
  q->SQL.Add("SELECT l.numero_caixa");
  q->SQL.Add("  FROM veska_pcp.tag_rfid t, veska_pcp.lote_entrada l");
  q->SQL.Add(" WHERE l.id_lote_entrada = t.id_lote_entrada");
  q->SQL.Add("   AND t.rfid = :tag");
  q->ParamByName("tag").SetAsString(tag);
  q->Open();
  if (q->IsEmpty()) return std::string();
  return q->FieldByName("numero_caixa").AsString();
}

bool AtualizarVinculoTagRFID(const std::string& coluna, double idTag, double idLocal, double banda) {
  // The column goes into the statement's text: only the register's link columns are accepted.
  const std::string c = forms::LowerCase(coluna);
  if (c != "id_registro_abate" && c != "id_lote_entrada" && c != "id_carcaca_pesagem")
    throw forms::Exception("Coluna de vínculo inválida: " + coluna);
  auto q = NovaQuery();
  q->SQL.Add("UPDATE veska_pcp.tag_rfid");
  q->SQL.Add("   SET data_operacao = sysdate,");
  q->SQL.Add(banda > 0 ? "       banda = :banda," : "       banda = null,");
  q->SQL.Add(idLocal != 0 ? "       " + c + " = :id_local," : "       " + c + " = null,");
  q->SQL.Add("       usuario = user");
  q->SQL.Add(" WHERE id_tag_rfid = :id_tag_rfid");
  q->SQL.Add("   AND " + c + " IS NULL");
  if (banda > 0) q->SQL.Add("   AND banda IS NULL");
  if (banda > 0) q->ParamByName("banda").SetAsFloat(banda);
  if (idLocal != 0) q->ParamByName("id_local").SetAsFloat(idLocal);
  q->ParamByName("id_tag_rfid").SetAsFloat(idTag);
  q->ExecSQL();
  return q->RowsAffected() > 0;
}

double InserirTagRFID(const std::string& tag, double empresa) {
  const double id = ProximoSequencial("veska_pcp.sq_tag_rfid");
  auto q = NovaQuery();
  q->SQL.Add("INSERT INTO veska_pcp.tag_rfid");
  q->SQL.Add("  (ID_TAG_RFID, CODIGO_EMPRESA, RFID, IDENTIFICACAO, USUARIO, DATA_OPERACAO)");
  q->SQL.Add("VALUES");
  q->SQL.Add("  (:ID_TAG_RFID, :CODIGO_EMPRESA, :RFID, :IDENTIFICACAO, :USUARIO, :DATA_OPERACAO)");
  q->ParamByName("ID_TAG_RFID").SetAsFloat(id);
  q->ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  q->ParamByName("RFID").SetAsString(tag);
  q->ParamByName("IDENTIFICACAO").SetAsString("TAG" + forms::FloatToStr(id));
  q->ParamByName("USUARIO").SetAsString(UsuarioBanco());
  q->ParamByName("DATA_OPERACAO").SetAsDateTime(forms::Date());
  q->ExecSQL();
  return id;
}

bool VincularTagRFID(const std::string& tag, double empresa, double idRegistroAbate, double idLoteEntrada,
                     double banda, double idCarcacaPesagem) {
  auto q = NovaQuery();
  q->SQL.Add("SELECT t.id_tag_rfid");
  q->SQL.Add("  FROM veska_pcp.tag_rfid t");
  q->SQL.Add(" WHERE t.rfid = :rfid");
  q->SQL.Add("   AND t.codigo_empresa = :codigo_empresa");
  q->ParamByName("rfid").SetAsString(tag);
  q->ParamByName("codigo_empresa").SetAsFloat(empresa);
  q->Open();
  // A tag not yet registered gets its row first; the link then goes to that row.
  const double idTag = q->IsEmpty() ? InserirTagRFID(tag, empresa) : q->FieldByName("id_tag_rfid").AsFloat();
  q->Close();

  bool vinculou = true;
  if (idRegistroAbate != 0)
    vinculou = AtualizarVinculoTagRFID("id_registro_abate", idTag, idRegistroAbate, banda);
  else if (idLoteEntrada != 0)
    vinculou = AtualizarVinculoTagRFID("id_lote_entrada", idTag, idLoteEntrada, banda);
  else if (idCarcacaPesagem != 0)
    vinculou = AtualizarVinculoTagRFID("id_carcaca_pesagem", idTag, idCarcacaPesagem, banda);
  else {
    auto u = NovaQuery();
    u->SQL.Add("UPDATE veska_pcp.tag_rfid");
    u->SQL.Add("   SET id_registro_abate = null,");
    u->SQL.Add("       banda = null,");
    u->SQL.Add("       id_carcaca_pesagem = null,");
    u->SQL.Add("       id_lote_entrada = null");
    u->SQL.Add(" WHERE id_tag_rfid = :id_tag_rfid");
    u->ParamByName("id_tag_rfid").SetAsFloat(idTag);
    u->ExecSQL();
  }
  // False: the tag already held another link and nothing was written.
  return vinculou;
}
