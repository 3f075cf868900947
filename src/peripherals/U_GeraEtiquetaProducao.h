#pragma once
// Label batches: the label record a window fills (TEtiqueta), the batch thread that prints it
// (TGeraEtiquetaTesteira, started by CriarEtq), the one process-wide label lock
// (SecaoCriticaEtiqueta), box numbering, label emission and the label outputs.
//
//   TEtiqueta etq;                       // every field empty; set only what the label needs
//   etq.idLayoutImpressao = 12;
//   etq.portaImpressora = "COM1";
//   etq.imprimeTesteira = true;
//   CriarEtq(etq, false);                // runs at once on its own thread and frees itself
//
// Batches that write to a port run one after the other under the label lock; spooled batches take
// no lock (every writer to a device also holds the device's own lock, printers::RawPrinter, for the
// whole of a label). A batch shares the library's database session (the session lock serializes
// its statements with the GUI thread's) and reaches the screen only through forms::Synchronize.
// A label counts as printed only once the printer took its bytes. The library's exit lets the live
// batches go on without messages for a bounded time, then stops them and cancels their waits for a
// printer (EncerrarLotesEtiqueta); it tells the operator once how many labels were not printed.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/Variant.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"
#include "peripherals/U_EnvioPortaImpressora.h"
#include "peripherals/U_EtiquetaZPL.h"

struct TEtiqueta {
  double idLayoutImpressao = 0;
  int qtdEtiquetas = 0;
  bool imprimeTesteira = false;
  std::string numeroCaixa;  // "ISENTO" (any case): a label without a box number, never replaced
  int iteracaoEtiquetas = 0;
  std::string portaImpressora;
  bool usaSpoolImpressora = false;
  std::string dataBaseName;  // empty: "data_base"
  db::Variant idLoteEntrada;
  db::Variant idIdioma;
  db::Variant codigoEmpresa;
  db::Variant idPallet;
  db::Variant idGancheira;
  long double idLinhaProducao = 0;
  std::string codigoFabricaCodBar;
  std::string codigoProduto;
  double sequencialProduto = 0;
  db::Variant codigoProdutoSimilar;
  db::Variant sequencialProdutoSimilar;
  db::Variant codigoCliente;
  int qtdPC = 0;
  long double pesoLiquido = 0;
  long double pesoBruto = 0;
  long double taraCaixa = 0;
  long double taraEmbalagem = 0;
  double numeroLote = 0;
  forms::TDateTime dataProducao = 0;
  forms::TDateTime dataImpressa = 0;
  forms::TDateTime dataValidade = 0;
  db::Variant dataAbate;
  db::Variant idCarcacaPesagem;
  std::string cracha;
  int banda = 0;
  std::string rastreabilidade;
  db::Variant idTabelaPcp;
  db::Variant idItemTabelaPcp;
  // Runs on the batch's thread once it has sent every label it prints without a failure (the
  // window clears the label it recorded as owed).
  std::function<void()> aoEnviar;
  // Runs once a label's fate is unknown: the printer was still taking it when the library's run
  // ended (its exit) and it is heard of after it (this run can no longer clear it), or the printer
  // took every byte of it and dropped the connection without confirming. It may have printed (the
  // window's record of it is not to be taken for a failure).
  std::function<void()> aoIncerta;
  // Runs, on whichever thread hears it, once the printer holds every byte of a label (before it
  // confirms it): should the station's run end before that confirmation, the label may have
  // printed.
  std::function<void()> aoReceberBytes;
};

// The label lock, taken in turn: whoever asked first gets it first, so port batches queued behind
// a printer that stopped print in the order their boxes were weighed. A place in the queue may be
// reserved before the wait (CriarEtq reserves it on the caller's thread, when the batch is
// started). On the GUI thread Acquire keeps processing events while it waits, so that a batch
// holding the lock can still show its messages.
class TFixCriticalSection {
 public:
  void Acquire();
  // Acquire, given up (false) as soon as `parar` is true.
  bool AcquireUnless(const std::atomic<bool>& parar);
  // A place in the queue, then the wait for it (given up as AcquireUnless) or its withdrawal.
  unsigned long long Reserve();
  bool AcquireReserved(unsigned long long turno, const std::atomic<bool>& parar);
  void Withdraw(unsigned long long turno);
  void Release();
  bool TryEnter();

 private:
  std::mutex mutex_;
  std::condition_variable livre_;
  bool preso_ = false;
  unsigned long long proximo_ = 0;
  std::deque<unsigned long long> fila_;
  [[maybe_unused]] unsigned char FDummy[96] = {};
};

// The one label lock, alive for the whole process.
extern TFixCriticalSection& SecaoCriticaEtiqueta;

class TGeraEtiquetaTesteira {
 public:
  TGeraEtiquetaTesteira(const TGeraEtiquetaTesteira&) = delete;
  TGeraEtiquetaTesteira& operator=(const TGeraEtiquetaTesteira&) = delete;

  TEtiqueta etiqueta;
  std::string dataBaseNameThread;
  bool etiquetaImpressa = false;
  bool Impressaodll = false;
  std::string mensagemSincronizada;
  int tamanhoFonteMsg = 0;
  bool disparaSomErro = false;

  // The thread body.
  void Execute();
  // Shows mensagemSincronizada on the GUI thread and waits for the operator.
  void ExibirMensagem();

  // Box numbering: a new number for the batch's record; empty when it cannot be made.
  std::string GerarNumeroCaixa();
  // Prints one label with the given layout; the outcome is also kept in etiquetaImpressa.
  bool EmitirEtiqueta(double idLayout);
  // The label outputs of the batch (label files): 0 when sent.
  int ImprimirArquivoPorta(const std::string& arquivo, const std::string& porta);
  int ImprimirArquivoSpool(const std::string& arquivo);

  // Labels that failed in this batch (each with its message shown), labels the printer took,
  // and whether the batch ended on an error.
  int falhas = 0;
  std::atomic<int> impressas{0};
  bool terminouComErro = false;
  // The library's exit: semMensagens, the batch shows nothing more (it goes on); abandonado, it
  // stops before its next label; cancelado, its wait for a printer or the label lock ends now.
  std::atomic<bool> semMensagens{false};
  std::atomic<bool> abandonado{false};
  std::atomic<bool> cancelado{false};
  // Labels of the batch not printed (so far).
  int NaoImpressas() const;
  // The label the batch was printing when it ended on a printer's failure went on in the
  // background (the printer stopped past its limit with it, or the exit cancelled the wait): it
  // may yet get there. Its state, as the background heard it: 0 on its way, 1 every byte at the
  // printer, 2 delivered, 3 failed, 4 fate unknown.
  std::shared_ptr<std::atomic<int>> emTransito;

  // A batch object that runs on the calling thread (tests and the benchmark call Execute or
  // EmitirEtiqueta on it directly).
  static std::unique_ptr<TGeraEtiquetaTesteira> NovoLocal(const TEtiqueta& etq);
  // What the operator reads of the label in a message: its box, pallet or hook rack, with ": ".
  std::string DescricaoEtiqueta() const;

 private:
  // The batch's place in the label lock's queue, reserved when it was started (0: none yet).
  unsigned long long turno_ = 0;
  friend TGeraEtiquetaTesteira* CriarEtq(const TEtiqueta& etq, bool etqInterna);
  explicit TGeraEtiquetaTesteira(const TEtiqueta& etq);
};

// Starts a batch on its own thread; the object frees itself when the batch ends, so the
// returned pointer must not be used.
TGeraEtiquetaTesteira* CriarEtq(const TEtiqueta& etq, bool etqInterna);

// Batches still running.
int LotesEtiquetaAtivos();
// Waits until no batch runs (processing events on the GUI thread); false on timeout. Once true,
// no batch thread runs any more of the library's code.
bool AguardarLotesEtiqueta(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
// The batches still running, one line each (port, layout, box number, labels).
std::vector<std::string> LotesEtiquetaEmAndamento();

// What the library's exit made of the live batches.
struct TSaidaLotesEtiqueta {
  std::vector<std::string> interrompidos;  // batches that did not print every label, one line each
  int etiquetasNaoImpressas = 0;
  // Labels whose every byte reached the printer, its confirmation not heard before the exit: they
  // may have printed (counted apart from those not printed).
  int etiquetasIncertas = 0;
  int aindaAtivos = 0;  // batches whose thread still runs (stuck outside the printer's waits)
  // Ports whose printer holds the start of a label whose rest was still on its way when the exit
  // gave up on it: the process's end cuts it (the next label to such a port first ends the
  // format left open, EnviarTextoPortaImpressora).
  std::vector<std::string> portasComEtiquetaCortada;
};
// The library's exit: the live batches go on for at most `espera` without showing messages (the
// label a printer is taking is finished); then they stop before their next label and their waits
// for a printer or for the label lock end at once (a label a printer had started to take still
// reaches it whole, in the background); then at most `limite` more for their threads to end and
// for those labels to get there.
// Batches started later run as usual.
TSaidaLotesEtiqueta EncerrarLotesEtiqueta(std::chrono::milliseconds espera, std::chrono::milliseconds limite);
// How long the library's exit lets live batches go on (10 s); tests may change it.
std::chrono::milliseconds EsperaSaidaLotes();
void SetEsperaSaidaLotes(std::chrono::milliseconds espera);

// The notices of a printer that stopped taking data and of its return: while the library is
// loaded, the operator sees one window (non-modal, on top, with the error sound) when a port's
// printer stops, which says that the labels wait in line and print in order once it takes data
// again, and one (non-modal) when it does; weighing goes on meanwhile. Installed at the library's
// load, removed (its open notices closed) at its exit.
void InstalaAvisosImpressora();
void RemoveAvisosImpressora();
// The texts of those notices.
std::string TextoImpressoraParada(const std::string& porta);
std::string TextoImpressoraVoltou(const std::string& porta);
// A port batch whose printer stopped past its stop limit, or that meets the port still holding the
// label that stop left, shows no pop-up: its labels are counted on the port's tally (GUI thread),
// stay owed, and one notice per port says how many are owed. Once that label reached the printer
// and the port is free again, whoever asked (the windows that record owed labels) hears of it
// once on the GUI thread, to offer them; the tally starts again.
// `codigo` is the printer's code (EImpressoraSemResposta::codigo): a printer that cannot be reached
// is told as such, and labels whose every byte it took before it dropped the connection
// (printers::kDroppedAfterTaking) are counted as labels that may not have printed. Such a port's
// labels are offered too as soon as it prints a label again.
void ContaEtiquetasDevidasPorta(const std::string& porta, int etiquetas, int codigo = ETIMEDOUT);
int EtiquetasDevidasPorta(const std::string& porta);
std::string TextoEtiquetasDevidasPorta(const std::string& porta, int etiquetas, int codigo = ETIMEDOUT,
                                       int incertas = 0);
// The texts of a printer that cannot be reached, and of a stopped print queue.
std::string TextoImpressoraInacessivel(const std::string& porta);
std::string TextoFilaParada(const std::string& porta);
// A label printed on that printer (GUI thread): labels its port owes may be offered now.
void ImpressoraImprimiu(const std::string& porta);
// The printer names a label for `porta` may go under: the port's own, and the process's current
// printer for a spooled label and for the ports that stand for it (TSPRN, PRN).
std::vector<std::string> NomesDaImpressora(const std::string& porta, bool spool);
int InscreveVoltaImpressora(std::function<void(const std::string& porta)> aoVoltar);
void CancelaVoltaImpressora(int inscricao);

// The pause after each label (800 ms); tests may shorten it.
std::chrono::milliseconds PausaEtiqueta();
void SetPausaEtiqueta(std::chrono::milliseconds pausa);

// One select-list expression of a field-layout field (see EmitirEtiqueta). `tipoColuna` is the
// kind of the source column: 'N' number, 'D' date, 'T' text, 0 another type (no expression). A
// text value is filtered before it is padded or trimmed: what `linguagem` reads as a command
// becomes a blank (LimparValorEtiqueta), so fixed-width fields keep their columns.
struct TCampoLayout {
  int ordemRegistro = 0;
  std::string tipo;
  std::string formato;
  std::string tamanho;
  std::string conteudo;
  int eliminaEspacoVazio = 0;
  int fixo = 0;
};
std::string MontarExpressaoCampoLayout(const TCampoLayout& campo, char tipoColuna,
                                       TLinguagemEtiqueta linguagem = TLinguagemEtiqueta::Texto);

// The folder of the transient label files: the per-user temporary folder + "VESKA/", created
// private; empty when it is not a private folder of the user's own (a planted link). Each label
// file is held (an exclusive lock on it) by the batch that writes it, for as long as it lives;
// files no living batch holds (a station killed while it printed) go when the library loads.
std::string PastaEtiquetas();
// Deletes the label files of the folder that no process holds; the number deleted.
int LimpaArquivosEtiquetaOrfaos();
