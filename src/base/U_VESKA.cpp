#include "base/U_VESKA.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QTextEdit>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/FalhaBanco.h"
#include "db/EDatabaseError.h"
#include "db/Session.h"
#include "db/TDatabase.h"
#include "db/TQuery.h"
#include "forms/Dialogs.h"

namespace {

const char* const kDataBase = "Data_Base";

std::unique_ptr<db::TQuery> NovaQuery(const std::string& databaseName = kDataBase) {
  auto q = std::make_unique<db::TQuery>();
  q->DatabaseName = databaseName;
  return q;
}

// First column of the first row, or Null when there is no row.
db::Variant PrimeiroValor(db::TQuery& q) {
  q.Open();
  if (q.IsEmpty()) return db::Variant();
  return q.Fields(0).Value();
}

std::string QuotedStr(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

std::string NomeRecursoIntegracao(TRecursoIntegracaoProtheus recurso) {
  static const char* const kNomes[] = {"riGRUPO",
                                       "riFAMILIA",
                                       "riPRODUTO",
                                       "riRECEBIMENTOANIMAIS",
                                       "riACERTOPECUARISTA",
                                       "riABATE",
                                       "riQUARTEIO",
                                       "riDESOSSA",
                                       "riRECLASSIFICACAO",
                                       "riREPROCESSO",
                                       "riINVENTARIO",
                                       "riROMANEIOEXPEDICAO",
                                       "riDEVOLUCAOFISICA",
                                       "riRECEPCAOPRODUTO"};
  return std::string(kNomes[static_cast<int>(recurso)]).substr(2);
}

std::string NomeProcessoLog(TLogEtiquetaProcesso processo) {
  switch (processo) {
    case EXPEDICAO:
      return "EXPEDICAO";
    case RECEPCAO:
      return "RECEPCAO";
    case DEVOLUCAO:
      return "DEVOLUCAO";
  }
  return "";
}

db::Variant BuscaCampo(const std::string& tabela, const std::string& campo, const std::string& campoChave,
                       const std::string& condicaoExtra, const db::Variant& valorChave) {
  auto q = NovaQuery();
  q->SQL.Add("SELECT " + campo + " FROM " + tabela + " WHERE " + campoChave + " = :1");
  if (!condicaoExtra.empty()) q->SQL.Add("AND (" + condicaoExtra + ")");
  q->ParamByName("1").SetAsString(valorChave.AsString());
  return PrimeiroValor(*q);
}

db::Variant LeConfiguracao(const std::string& coluna) {
  auto q = NovaQuery();
  q->SQL.Add("SELECT " + coluna + " FROM VESKA.CONFIG_VESKA");
  return PrimeiroValor(*q);
}

int EmpresaAtual() {
  auto q = NovaQuery();
  q->SQL.Add("select VESKA.PKG_VESKA.Get_Empresa EMPRESA from dual");
  q->Open();
  return static_cast<int>(q->FieldByName("EMPRESA").AsInteger());
}

std::string NomeEmpresa(double codigo) {
  if (codigo <= 0) return "<Todas>";
  auto q = NovaQuery();
  q->SQL.Add("select RAZAO_SOCIAL NOME from VESKA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
  q->ParamByName("empresa").SetAsFloat(codigo);
  q->Open();
  if (q->IsEmpty()) return "";
  return forms::UpperCase(q->FieldByName("NOME").AsString());
}

QImage LogotipoEmpresa() {
  try {
    auto q = NovaQuery();
    q->SQL.Add(
        "SELECT LOGOTIPO FROM VESKA_FIS.EMPRESA"
        " WHERE CODIGO_EMPRESA = VESKA.PKG_VESKA.GET_EMPRESA");
    q->Open();
    if (q->IsEmpty() || q->Fields(0).IsNull()) return QImage();
    const std::string_view bytes = q->Fields(0).Value().Bytes();
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  } catch (...) {
    return QImage();
  }
}

std::string UsuarioBanco() {
  auto q = NovaQuery();
  q->SQL.Add("select user \"USER\" from dual");
  q->Open();
  return q->FieldByName("USER").AsString();
}

forms::TDateTime DataHoraServidor() {
  auto q = NovaQuery();
  q->SQL.Add("SELECT SYSDATE \"Data\" FROM DUAL");
  q->Open();
  return q->FieldByName("Data").AsDateTime();
}

double ProximoSequencial(const std::string& sequencia) {
  const std::string nome = forms::Trim(sequencia);
  try {
    auto q = NovaQuery();
    q->SQL.Add("SELECT " + nome + ".NEXTVAL SEQUENCIAL FROM DUAL");
    q->Open();
    return q->FieldByName("SEQUENCIAL").AsFloat();
  } catch (const std::exception&) {
    throw forms::Exception("Sequence " + nome + " não existe!");
  }
}

void LimpaClausulaIn(int chave) {
  auto q = NovaQuery();
  q->SQL.Add("DELETE VESKA.CLAUSULA_IN WHERE CHAVE = :Chave");
  q->ParamByName("Chave").SetAsInteger(chave);
  q->ExecSQL();
}

void GravaClausulaIn(int chave, const db::Variant& valor) {
  std::string coluna;
  switch (valor.Type()) {
    case db::VarType::Integer:
    case db::VarType::Float:
      coluna = "NUMERO";
      break;
    case db::VarType::DateTime:
      coluna = "DATA";
      break;
    case db::VarType::String:
      coluna = "CARACTER";
      break;
    default:
      throw forms::Exception("Tipo de dado inválido!");
  }
  auto q = NovaQuery();
  q->SQL.Add("INSERT INTO VESKA.CLAUSULA_IN ( CHAVE , " + coluna + ")" + "VALUES ( :CHAVE , :DADOS )");
  q->ParamByName("CHAVE").SetAsInteger(chave);
  q->ParamByName("DADOS").SetAsString(valor.AsString());
  q->ExecSQL();
}

int EntidadeAtiva(double idEntidade) {
  auto q = NovaQuery();
  q->SQL.Add(" select ativa ");
  q->SQL.Add("   from veska_ven.entidade ");
  q->SQL.Add("  where id_entidade = :id_entidade ");
  q->ParamByName("id_entidade").SetAsFloat(idEntidade);
  q->Open();
  if (q->IsEmpty()) return 0;
  return static_cast<int>(q->Fields(0).AsInteger());
}

bool SetarDataUtilizacaoLayout(const std::string& databaseName, double idLayout) {
  try {
    db::TDatabase* base = db::TDatabase::Find(databaseName);
    if (!base) return false;
    db::Session& sessao = base->GetSession();
    // The label was sent already: another station writing now does not make it wait (it holds the
    // station's label lock), the stamp is simply not written this time.
    std::lock_guard<std::recursive_mutex> uso(sessao.Mutex());
    const int espera = sessao.BusyTimeout();
    sessao.SetBusyTimeout(0);
    struct Volta {
      db::Session& sessao;
      int espera;
      ~Volta() { sessao.SetBusyTimeout(espera); }
    } volta{sessao, espera};
    auto q = NovaQuery(databaseName);
    q->SQL.Add(" begin ");
    q->SQL.Add("   veska_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); ");
    q->SQL.Add(" end; ");
    q->ParamByName("id_layout_exp").SetAsFloat(idLayout);
    q->ExecSQL();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IntegracaoProtheusAtiva() {
  auto q = NovaQuery();
  q->SQL.Add(" SELECT 1 ");
  q->SQL.Add("   FROM VESKA_MAT.INTEGRACAO_API I ");
  q->SQL.Add("  WHERE UPPER(I.NOME) LIKE '%PROTHEUS%'  ");
  q->SQL.Add("    AND I.URL IS NOT NULL ");
  q->Open();
  return !q->IsEmpty();
}

bool RecursoIntegracaoConfigurado(const std::string& nomeApi, const std::string& nomeRecurso) {
  auto q = NovaQuery();
  q->SQL.Add(" SELECT 1 ");
  q->SQL.Add("   FROM veska_mat.integracao_recurso r, veska_mat.integracao_api a ");
  q->SQL.Add("  WHERE r.id_integracao_api = a.id_integracao_api ");
  q->SQL.Add("    AND UPPER(r.nome_recurso) = UPPER(:NomeRecurso) ");
  q->SQL.Add("    AND UPPER(a.nome) = UPPER(:nomeApi) ");
  q->SQL.Add("    AND a.url IS NOT NULL ");
  q->ParamByName("NomeRecurso").SetAsString(nomeRecurso);
  q->ParamByName("nomeApi").SetAsString(nomeApi);
  q->Open();
  return !q->IsEmpty();
}

bool IdentificadorValido(const std::string& nome) {
  // One to three dot-separated Oracle identifiers: a letter, then letters, digits, "_", "$", "#".
  int partes = 0;
  size_t i = 0;
  while (true) {
    if (i >= nome.size()) return false;
    const unsigned char first = static_cast<unsigned char>(nome[i]);
    if (!std::isalpha(first)) return false;
    size_t len = 0;
    while (i < nome.size() && nome[i] != '.') {
      const unsigned char c = static_cast<unsigned char>(nome[i]);
      if (!(std::isalnum(c) || c == '_' || c == '$' || c == '#')) return false;
      ++i;
      ++len;
    }
    if (len > 128) return false;
    ++partes;
    if (i == nome.size()) return partes <= 3;
    ++i;  // the dot
  }
}

bool ExecutaIntegracaoProtheus(TRecursoIntegracaoProtheus recurso, const std::string& chave, int operacao,
                               const std::string& extra) {
  const std::string nomeRecurso = NomeRecursoIntegracao(recurso);
  auto q = NovaQuery();
  q->SQL.Add(" SELECT IR.STORED_PROCEDURE ");
  q->SQL.Add("   FROM VESKA_MAT.INTEGRACAO_RECURSO IR, VESKA_MAT.INTEGRACAO_API IA ");
  q->SQL.Add("  WHERE IR.NOME_RECURSO = :NOME_RECURSO ");
  q->SQL.Add("    AND IR.ID_INTEGRACAO_API = IA.ID_INTEGRACAO_API ");
  q->SQL.Add("    AND UPPER(IA.NOME) LIKE '%PROTHEUS%' ");
  q->SQL.Add("    AND IA.URL IS NOT NULL ");
  q->ParamByName("NOME_RECURSO").SetAsString(nomeRecurso);
  q->Open();
  if (q->IsEmpty()) {
    forms::MessageDlg(
        "Recurso (" + nomeRecurso + ") não lozalizado no Console de Integração. Por favor verifique.",
        forms::mtInformation, {forms::mbOK});
    return false;
  }
  const std::string procedimento = forms::Trim(q->Fields(0).AsString());
  q->Close();
  // The procedure name comes from configuration and goes into the block as code: only a plain
  // (optionally qualified) identifier is accepted.
  if (!IdentificadorValido(procedimento)) {
    forms::MessageDlg("Procedimento (" + procedimento + ") do recurso (" + nomeRecurso +
                          ") inválido no Console de Integração. Por favor verifique.",
                      forms::mtInformation, {forms::mbOK});
    return false;
  }
  static const char* const kLetras[] = {"I", "U", "D"};
  const std::string letra = (operacao >= 0 && operacao <= 2) ? kLetras[operacao] : "";
  std::string argumentos = QuotedStr(chave) + ", " + QuotedStr(letra);
  if (recurso == riRECLASSIFICACAO) argumentos += ", " + QuotedStr(extra);
  try {
    auto bloco = NovaQuery();
    bloco->SQL.Add(" BEGIN ");
    bloco->SQL.Add("   " + procedimento + "(");
    bloco->SQL.Add(argumentos + ");");
    bloco->SQL.Add("END;");
    bloco->ExecSQL();
    return true;
  } catch (const std::exception& e) {
    forms::MessageDlg(base::TextoFalha(e), forms::mtInformation, {forms::mbOK});
    return false;
  }
}

void GravaLogLeituraEtiqueta(const std::string& chave, const std::string& codbar, const std::string& terminal,
                             TLogEtiquetaProcesso processo) {
  auto q = NovaQuery();
  q->SQL.Add("BEGIN");
  q->SQL.Add("  INSERT INTO veska.log_leitura_etiqueta");
  q->SQL.Add("    (id_log_leitura_etiqueta, usuario, data, terminal, codbar, chave, processo)");
  q->SQL.Add("  VALUES");
  q->SQL.Add(
      "    (veska.sq_log_leitura_etiqueta.nextval, TRIM(USER), sysdate, :terminal, :codbar, :chave, "
      ":processo);");
  q->SQL.Add("  commit ;");
  q->SQL.Add("END;");
  q->ParamByName("terminal").SetAsString(terminal);
  q->ParamByName("codbar").SetAsString(codbar);
  q->ParamByName("chave").SetAsString(chave);
  q->ParamByName("processo").SetAsString(NomeProcessoLog(processo));
  q->ExecSQL();
}

std::string LeParametrosSessaoBDE() {
  auto q = NovaQuery("data_base");
  q->SQL.Add("select * from veska.veska_session where name like '*BDE*%' order by n_value");
  q->Open();
  std::string linhas;
  for (q->First(); !q->Eof(); q->Next()) {
    linhas += SubstituiTexto(q->FieldByName("name").AsString(), "*BDE*", "") + "=" +
              q->FieldByName("c_value").AsString() + "\r\n";
  }
  q->Close();
  auto del = NovaQuery("data_base");
  del->SQL.Add("delete veska.veska_session where name like '*BDE*%'");
  del->ExecSQL();
  return linhas;
}

std::string NomeTerminal() {
  const char* env = std::getenv("ClientName");
  const std::string cliente = env ? env : "";
  const std::string aparado = forms::Trim(cliente);
  const bool usaComputador = aparado.empty() || aparado == "Console" || aparado == "MS Sans Serif" ||
                             aparado.size() < 4 || cliente.find('?') != std::string::npos ||
                             cliente.find("\xC3\xBF") != std::string::npos;
  if (!usaComputador) return forms::UpperCase(cliente);
  std::string computador = QSysInfo::machineHostName().toStdString();
  if (computador.size() > 15) computador.resize(15);
  return forms::UpperCase(computador);
}

std::string SubstituiTexto(const std::string& texto, const std::string& antigo, const std::string& novo) {
  if (antigo.empty()) return texto;
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = texto.find(antigo, pos);
    if (hit == std::string::npos) break;
    out.append(texto, pos, hit - pos);
    out += novo;
    pos = hit + antigo.size();
  }
  out.append(texto, pos, std::string::npos);
  return out;
}

void SubstituiTextoSQL(db::TQuery& query, const std::string& antigo, const std::string& novo) {
  std::vector<std::string> linhas = query.SQL.Lines();
  for (auto& l : linhas) l = SubstituiTexto(l, antigo, novo);
  query.SQL.Assign(std::move(linhas));
}

std::string JuntaLinhas(const std::string& texto) {
  db::TStrings linhas;
  linhas.SetText(texto);
  std::string out;
  for (const auto& l : linhas.Lines()) out += forms::Trim(l) + " ";
  return forms::Trim(out);
}

std::string HexParaWideString(const std::string& hex) {
  auto digito = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  const size_t bytes = hex.size() / 2;
  const size_t chars = bytes / 2;
  std::u16string w;
  w.reserve(chars);
  for (size_t i = 0; i < chars; ++i) {
    const size_t p = i * 4;
    const int lo = digito(hex[p]) * 16 + digito(hex[p + 1]);
    const int hi = digito(hex[p + 2]) * 16 + digito(hex[p + 3]);
    w.push_back(static_cast<char16_t>(hi * 256 + lo));
  }
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size())).toStdString();
}

db::Variant IIf(const db::Variant& condicao, const db::Variant& seVerdadeiro, const db::Variant& seFalso) {
  return condicao.AsBoolean() ? seVerdadeiro : seFalso;
}

void HabilitaControles(QWidget* container, bool habilita) {
  if (!container) return;
  const auto filhos = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* w : filhos) {
    if (!w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty() &&
        !qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QComboBox*>(w) &&
        !qobject_cast<QDateTimeEdit*>(w) && !qobject_cast<QAbstractButton*>(w))
      HabilitaControles(w, habilita);
    const QString classe = QString::fromLatin1(w->metaObject()->className());
    if (classe == "QLineEdit" || classe.endsWith("TDBEdit")) {
      static_cast<QLineEdit*>(w)->setReadOnly(!habilita);
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
               qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
               qobject_cast<QDateTimeEdit*>(w) || qobject_cast<QComboBox*>(w) ||
               qobject_cast<QAbstractItemView*>(w) || classe.endsWith("RadioGroup")) {
      w->setEnabled(habilita);
    }
  }
}

bool RegistroAlterado(const db::TDataSet* query) {
  if (!query || !query->Active()) return false;
  const db::TDataSetState estado = query->State();
  if (query->IsEmpty() && estado != db::TDataSetState::dsInsert) return false;
  for (int i = 0; i < query->FieldCount(); ++i) {
    const db::TField& f = query->Fields(i);
    if (f.IsBlob()) {
      if (f.Modified()) return true;
      continue;
    }
    if (estado == db::TDataSetState::dsEdit) {
      if (f.Value().AsString() != f.OldValue().AsString()) return true;
    } else if (estado == db::TDataSetState::dsInsert) {
      if (!f.IsNull()) return true;
    }
  }
  return false;
}
