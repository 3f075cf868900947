#include "pix/BRCode.h"

#include <cstdio>
#include <regex>

namespace pix {

namespace {

const char* const kGui = "br.gov.bcb.pix";

std::string Field(const std::string& id, const std::string& value) {
  if (value.size() > 99) throw EPixException("Campo " + id + " do BR Code excede 99 caracteres");
  // A control character would end or break the field in the payer's reader.
  for (unsigned char c : value)
    if (c < ' ' || c == 0x7F) throw EPixException("Campo " + id + " do BR Code tem caractere de controle");
  char len[4];
  std::snprintf(len, sizeof len, "%02zu", value.size());
  return id + len + value;
}

std::string Clean(const std::string& text, size_t max) {
  std::string ascii;
  for (char c : RemoverAcentos(text))
    if (c >= ' ' && c <= '~') ascii += c;
  return Trim(Trim(ascii).substr(0, max));
}

// The text without the blanks around it; control characters stay, to be refused.
std::string SemBrancosEmVolta(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool TemControle(const std::string& s) {
  for (unsigned char c : s)
    if (c < ' ' || c == 0x7F) return true;
  return false;
}

// The payload location of a dynamic code: an https location of the PSP written without its
// scheme, a host name (with an optional port) and its path, without blanks or control
// characters, which the payer's app could not follow or would follow elsewhere.
void ConferirLocation(const std::string& url) {
  if (TemControle(url)) throw EPixException("URL do Payload tem caractere de controle");
  for (unsigned char c : url)
    if (c > '~') throw EPixException("URL do Payload tem caractere fora do ASCII: " + url);
  if (url.find(' ') != std::string::npos) throw EPixException("URL do Payload tem espaço: " + url);
  if (url.find("://") != std::string::npos)
    throw EPixException("URL do Payload vai sem o esquema (o https:// fica implícito): " + url);
  static const std::regex host(
      R"(^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*(:[0-9]{1,5})?$)");
  const std::string h = url.substr(0, url.find_first_of("/?#"));
  if (!std::regex_match(h, host)) throw EPixException("URL do Payload sem um servidor válido: " + url);
}

std::string Mcc(int mcc) {
  if (mcc != 0 && (mcc < 100 || mcc > 9999)) throw EPixException("MCC fora da Faixa, 0100-9999");
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", mcc);
  return buf;
}

std::string Close(std::string payload) {
  payload += "6304";
  return payload + Crc16Hex(payload);
}

// Fields 52 to 61 shared by both kinds.
std::string Common(int mcc, Money valor, const std::string& nome, const std::string& cidade,
                   const std::string& cep) {
  std::string n = LimparNomeRecebedor(nome), c = LimparCidadeRecebedor(cidade);
  if (n.empty()) throw EPixException("Nome do Recebedor não informado");
  if (c.empty()) throw EPixException("Cidade do Recebedor não informada");
  if (valor < 0) throw EPixException("Valor negativo no BR Code");
  std::string p = Field("52", Mcc(mcc)) + Field("53", "986");
  if (valor > 0) {
    std::string amount = MoneyToText(valor);
    if (amount.size() > 13) throw EPixException("Valor excede o tamanho do BR Code");
    if (amount != "0.00") p += Field("54", amount);
  }
  p += Field("58", "BR") + Field("59", n) + Field("60", c);
  const std::string digits = CEPRecebedor(cep);
  if (!digits.empty()) p += Field("61", digits);
  return p;
}

}  // namespace

std::string CEPRecebedor(const std::string& cep) {
  const std::string digits = OnlyNumbers(cep);
  for (char c : cep)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ' ')
      throw EPixException("CEP do Recebedor inválido (só dígitos, com \".\" ou \"-\"): " + cep);
  if (!digits.empty() && digits.size() != 8)
    throw EPixException("CEP do Recebedor deve ter 8 dígitos: " + cep);
  return digits;
}

std::string LimparNomeRecebedor(const std::string& nome) {
  return Clean(nome, 25);
}
std::string LimparCidadeRecebedor(const std::string& cidade) {
  return Clean(cidade, 15);
}

std::string TPIXQRCodeEstatico::QRCode() const {
  std::string chave = Trim(ChavePix);
  if (DetectarTipoChave(chave) == tchNenhuma) throw EPixException("Chave Pix inválida");
  std::string txid = SemBrancosEmVolta(TxId);
  if (TemControle(txid)) throw EPixException("TxId tem caractere de controle");
  // "***" is the manual's own value for a code without identifier.
  if (txid.empty())
    txid = "***";
  else if (txid != "***") {
    if (txid.size() > 25) throw EPixException("TxId excede 25 caracteres: " + txid);
    for (char c : txid)
      if (!std::isalnum(static_cast<unsigned char>(c))) throw EPixException("TxId inválido: " + txid);
  }
  std::string mai = Field("00", kGui) + Field("01", chave);
  // Accents go as in the name; a control character stays, to be refused.
  const std::string info = SemBrancosEmVolta(RemoverAcentos(infoAdicional));
  if (!info.empty()) mai += Field("02", info);
  if (mai.size() > 99)
    throw EPixException("Chave Pix e informação adicional excedem 99 caracteres no BR Code");
  std::string p = Field("00", "01") + Field("26", mai) +
                  Common(mcc, Valor, NomeRecebedor, CidadeRecebedor, CEPRecebedor) +
                  Field("62", Field("05", txid));
  return Close(p);
}

std::string TPIXQRCodeDinamico::QRCode() const {
  std::string url = SemBrancosEmVolta(URL);
  if (url.empty()) throw EPixException("URL do Payload não informada");
  ConferirLocation(url);
  std::string mai = Field("00", kGui) + Field("25", url);
  if (mai.size() > 99) throw EPixException("URL do Payload excede o tamanho do BR Code");
  std::string p = Field("00", "01") + Field("01", "12") + Field("26", mai) +
                  Common(mcc, Valor, NomeRecebedor, CidadeRecebedor, CEPRecebedor) +
                  Field("62", Field("05", "***"));
  return Close(p);
}

namespace {
std::vector<BRCodeCampo> ReadFields(const std::string& s, bool nested) {
  std::vector<BRCodeCampo> out;
  size_t i = 0;
  while (i < s.size()) {
    if (i + 4 > s.size()) throw EPixException("BR Code truncado");
    std::string id = s.substr(i, 2), len = s.substr(i + 2, 2);
    if (OnlyNumbers(id).size() != 2 || OnlyNumbers(len).size() != 2)
      throw EPixException("BR Code mal formado");
    size_t n = std::stoul(len);
    if (i + 4 + n > s.size()) throw EPixException("BR Code truncado no campo " + id);
    BRCodeCampo c{id, s.substr(i + 4, n), {}};
    if (!nested && (id == "26" || id == "62")) c.sub = ReadFields(c.valor, true);
    out.push_back(std::move(c));
    i += 4 + n;
  }
  return out;
}

const BRCodeCampo* Find(const std::vector<BRCodeCampo>& fields, const std::string& id) {
  for (const auto& f : fields)
    if (f.id == id) return &f;
  return nullptr;
}
}  // namespace

std::vector<BRCodeCampo> LerBRCode(const std::string& payload) {
  return ReadFields(payload, false);
}

std::string CampoBRCode(const std::string& payload, const std::string& path) {
  try {
    auto fields = LerBRCode(payload);
    size_t dot = path.find('.');
    const BRCodeCampo* f = Find(fields, path.substr(0, dot));
    if (f && dot != std::string::npos) f = Find(f->sub, path.substr(dot + 1));
    return f ? f->valor : std::string();
  } catch (const EPixException&) {
    return {};
  }
}

std::string ValidarLocation(const std::string& url) {
  if (url.empty()) return "URL do Payload não informada";
  try {
    ConferirLocation(url);
  } catch (const EPixException& e) {
    return e.Message();
  }
  return {};
}

std::string ValidarBRCode(const std::string& payload) {
  // The payer's app reads printable ASCII only: a control character or a byte of another code
  // would end a field or show something else than the receiver wrote.
  for (size_t i = 0; i < payload.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(payload[i]);
    if (c < ' ' || c > '~')
      return "Caractere inválido na posição " + std::to_string(i + 1) + " (só ASCII imprimível)";
  }
  std::vector<BRCodeCampo> fields;
  try {
    fields = LerBRCode(payload);
  } catch (const EPixException& e) {
    return e.Message();
  }
  if (fields.empty() || fields.front().id != "00" || fields.front().valor != "01")
    return "Campo 00 deve ser 01";
  if (fields.back().id != "63" || fields.back().valor.size() != 4) return "Campo 63 (CRC) ausente";
  std::string crc = Crc16Hex(payload.substr(0, payload.size() - 4));
  if (crc != fields.back().valor) return "CRC inválido: esperado " + crc;
  const BRCodeCampo* mai = Find(fields, "26");
  if (!mai) return "Campo 26 ausente";
  const BRCodeCampo* gui = Find(mai->sub, "00");
  std::string g = gui ? gui->valor : "";
  for (char& c : g) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (g != kGui) return "GUI do campo 26 não é " + std::string(kGui);
  const BRCodeCampo* chave = Find(mai->sub, "01");
  const BRCodeCampo* url = Find(mai->sub, "25");
  if (!chave && !url) return "Campo 26 sem chave nem URL";
  if (chave && DetectarTipoChave(chave->valor) == tchNenhuma) return "Chave Pix inválida";
  if (url) {
    const std::string erro = ValidarLocation(url->valor);
    if (!erro.empty()) return erro;
  }
  const BRCodeCampo* f52 = Find(fields, "52");
  if (!f52 || f52->valor.size() != 4) return "Campo 52 ausente";
  const BRCodeCampo* f53 = Find(fields, "53");
  if (!f53 || f53->valor != "986") return "Campo 53 deve ser 986";
  const BRCodeCampo* f58 = Find(fields, "58");
  if (!f58 || f58->valor != "BR") return "Campo 58 deve ser BR";
  const BRCodeCampo* f59 = Find(fields, "59");
  if (!f59 || f59->valor.empty() || f59->valor.size() > 25) return "Campo 59 (nome) ausente ou longo";
  const BRCodeCampo* f60 = Find(fields, "60");
  if (!f60 || f60->valor.empty() || f60->valor.size() > 15) return "Campo 60 (cidade) ausente ou longo";
  const BRCodeCampo* f61 = Find(fields, "61");
  if (f61 && (f61->valor.size() != 8 || OnlyNumbers(f61->valor) != f61->valor))
    return "Campo 61 (CEP) deve ter 8 dígitos";
  const BRCodeCampo* f62 = Find(fields, "62");
  const BRCodeCampo* f05 = f62 ? Find(f62->sub, "05") : nullptr;
  if (!f05 || f05->valor.empty()) return "Campo 62-05 ausente";
  if (url && f05->valor != "***") return "Campo 62-05 de um BR Code dinâmico deve ser ***";
  return {};
}

}  // namespace pix
