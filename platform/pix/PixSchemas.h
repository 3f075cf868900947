#pragma once
// The JSON objects of the Central Bank's PIX API that this system sends and reads: problem
// details, payload locations, immediate charges (cob) and charges with due date (cobv).
// Requests carry amounts as two-decimal strings and leave out members that are not set.
#include <cstdint>
#include <string>
#include <vector>

#include "forms/core/SysUtils.h"
#include "net/Json.h"
#include "pix/PixUtil.h"

#include "pix/PixStatus.h"

enum TPIXValoresModalidade { pvmNenhum, pvmValorFixo, pvmPercentual };
enum TPIXJurosModalidade {
  pjmNenhum,
  pjmValorDiasCorridos,
  pjmPercentualDiaDiasCorridos,
  pjmPercentualMesDiasCorridos,
  pjmPercentualAnoDiasCorridos,
  pjmValorDiasUteis,
  pjmPercentualDiaDiasUteis,
  pjmPercentualMesDiasUteis,
  pjmPercentualAnoDiasUteis
};
enum TPIXDescontoModalidade {
  pdmNenhum,
  pdmValorFixo,
  pdmPercentual,
  pdmValorDiaCorrido,
  pdmValorDiaUtil,
  pdmPercentualDiaCorrido,
  pdmPercentualDiaUtil
};

namespace pix {
std::string StatusCobrancaToText(TPIXStatusCobranca s);  // "ATIVA", ...; "" for stcNENHUM
TPIXStatusCobranca StatusCobrancaFromText(const std::string& s);
// An RFC 3339 time ("2020-09-09T20:15:00.358-03:00") as a local date-time; 0 when empty or unreadable.
forms::TDateTime DataHoraFromRFC3339(const std::string& s);
std::string DateToISO(forms::TDateTime d);  // "YYYY-MM-DD"
// A member read as money: a decimal string or a number; 0 when absent.
Money JsonMoney(const net::JsonValue& obj, const char* name);
std::string JsonText(const net::JsonValue& obj, const char* name);
int64_t JsonInt(const net::JsonValue& obj, const char* name);
}  // namespace pix

struct TPIXViolacao {
  std::string razao, propriedade, valor;
};

class TPIXProblema {
 public:
  std::string type, title, detail, correlationId;
  int status = 0;
  std::vector<TPIXViolacao> violacoes;
  void Clear() { *this = TPIXProblema(); }
  bool IsEmpty() const {
    return type.empty() && title.empty() && detail.empty() && status == 0 && violacoes.empty();
  }
  std::string AsJSON() const;
  void SetAsJSON(const std::string& json);  // raises net::EJsonError on invalid JSON
  // "status - title: detail" and the violations, for messages.
  std::string Resumo() const;
};

class TPIXLocationCobSolicitada {
 public:
  std::string tipoCob;  // empty: not sent
  void Clear() { tipoCob.clear(); }
  std::string AsJSON() const;
};

class TPIXLocationCompleta {
 public:
  int64_t id = 0;
  std::string location, tipoCob, criacao, txId;
  void Clear() { *this = TPIXLocationCompleta(); }
  std::string AsJSON() const;
  void SetAsJSON(const std::string& json);
  void ReadFrom(const net::JsonValue& v);
  net::JsonValue ToJson() const;
};

class TPIXDevedor {
 public:
  std::string cpf, cnpj, nome;
  void Clear() { *this = TPIXDevedor(); }
  bool IsEmpty() const { return cpf.empty() && cnpj.empty() && nome.empty(); }
  void ReadFrom(const net::JsonValue& v);
  net::JsonValue ToJson() const;
};

class TPIXCalendario {
 public:
  std::string criacao;                    // read only
  int expiracao = 0;                      // cob: seconds; 0 not sent
  forms::TDateTime dataDeVencimento = 0;  // cobv
  int validadeAposVencimento = 0;         // cobv; sent when a due date is
  void Clear() { *this = TPIXCalendario(); }
  void ReadFrom(const net::JsonValue& v);
  net::JsonValue ToJson() const;
};

struct TPIXModalidadeValor {
  int modalidade = 0;  // 0: the member is left out
  pix::Money valorPerc = 0;
};

struct TPIXDescontoDataFixa {
  forms::TDateTime data = 0;
  pix::Money valorPerc = 0;
};

struct TPIXDesconto {
  int modalidade = 0;
  pix::Money valorPerc = 0;
  std::vector<TPIXDescontoDataFixa> descontosDataFixa;
};

class TPIXCobValor {
 public:
  pix::Money original = 0;
  bool modalidadeAlteracao = false;  // sent as 0 or 1
  void ReadFrom(const net::JsonValue& v);
  net::JsonValue ToJson() const;
};

class TPIXCobVValor {
 public:
  pix::Money original = 0;
  TPIXModalidadeValor multa, juros, abatimento;
  TPIXDesconto desconto;
  void ReadFrom(const net::JsonValue& v);
  net::JsonValue ToJson() const;
};

struct TPIXPagamento {
  std::string endToEndId, txid, horario, infoPagador;
  pix::Money valor = 0;
};

// A charge as the PSP returns it (immediate or with due date); cob and cobv share the members
// this system reads.
template <class Valor>
class TPIXCobCompletaBase {
 public:
  TPIXCalendario calendario;
  std::string txid;
  int revisao = 0;
  TPIXLocationCompleta loc;
  std::string location;
  TPIXStatusCobranca status = stcNENHUM;
  TPIXDevedor devedor;
  Valor valor;
  std::string chave, solicitacaoPagador, pixCopiaECola;
  std::vector<TPIXPagamento> pix;
  void Clear() { *this = TPIXCobCompletaBase(); }
  void SetAsJSON(const std::string& json);
  std::string AsJSON() const;
};

using TPIXCobCompleta = TPIXCobCompletaBase<TPIXCobValor>;
using TPIXCobGerada = TPIXCobCompleta;
using TPIXCobVCompleta = TPIXCobCompletaBase<TPIXCobVValor>;
using TPIXCobVGerada = TPIXCobVCompleta;

// A charge request (PUT /cob or /cobv).
template <class Valor>
class TPIXCobSolicitadaBase {
 public:
  TPIXCalendario calendario;
  TPIXDevedor devedor;
  Valor valor;
  std::string chave, solicitacaoPagador;
  void Clear() { *this = TPIXCobSolicitadaBase(); }
  std::string AsJSON() const;
};

using TPIXCobSolicitada = TPIXCobSolicitadaBase<TPIXCobValor>;
using TPIXCobVSolicitada = TPIXCobSolicitadaBase<TPIXCobVValor>;

// A revision of a charge with due date (PATCH /cobv): only the members set are sent.
class TPIXCobVRevisada {
 public:
  TPIXStatusCobranca status = stcNENHUM;
  void Clear() { status = stcNENHUM; }
  std::string AsJSON() const;
};
// The revision of an immediate charge sends the same member: its new status.
using TPIXCobRevisada = TPIXCobVRevisada;
