#pragma once
// The close and the undo of the close of the list's current reception (B_EncerraClick), with
// the checks they run, the outside-ERP call and the notification of the integration endpoint.
//
// Every check runs first (questions, history and its review, labels, the checks before post).
// Then a handshake with the integration endpoint, whose one intermediate state is the call's row
// of the integration log: the pallet close, the reception's own change, the outside-ERP call and
// that row (pending, with the document and the state before) go in one short unit, committed
// before the notification is sent, so that no station waits on the write lock while the endpoint
// answers, and every road that changes a reception finds it pending and refuses. The answer
// settles it: accepted, the change stands (a log row that cannot be completed now is completed
// later); refused, the reception goes back to its state before; unanswered (a time-out, or the
// station died), the reception stays pending, the list shows it, and the next close or undo
// sends the call again. Pallet labels start after the unit has committed.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TF_Recepcao_Produto;

namespace recepcao {

// The pallet side of the close: the reception's open pallets and their close (the pallet table's
// open rows holding an item of the reception; the close marks them closed).
struct TPalletsEncerramento {
  // The ids of the distinct (pallet, product) rows of open pallets holding an item of the reception.
  std::function<std::vector<double>(double idRecepcao)> Abertos;
  // Closes the pallets inside the caller's unit of work; returns the work to start after that
  // unit has committed (may be empty).
  std::function<std::function<void()>(const std::vector<double>& ids)> Fecha;
};
TPalletsEncerramento& PalletsEncerramento();
TPalletsEncerramento PalletsPadrao();

// The close or undo by the caption of B_Encerra ("En&cerrar" closes); a reception whose
// notification is pending has it resolved instead.
void EncerraRecepcao(TF_Recepcao_Produto& lista);
// Writes again the outcomes of notifications this station could not write (a busy database);
// true when one was written. NotificacoesDevidas: how many are still owed. A timer's retry
// (`TEsperaBanco::Nenhuma`) never holds up the GUI thread: it writes only while the shared session
// is free this instant and has no unit of work open, and only if the database's write lock is
// free at once; otherwise the outcomes stay owed for the next try.
enum class TEsperaBanco { Nenhuma, TempoLimite };
bool GravaNotificacoesDevidas(TEsperaBanco espera = TEsperaBanco::TempoLimite);
size_t NotificacoesDevidas();
// Before the list or the library ends: writes what is owed, trying a bounded number of times
// (SetTentativasAoSair, 3 unless told; each try waits the database's busy time-out), then tells
// the operator which receptions' outcomes are still owed. True when nothing is owed any more.
bool GravaNotificacoesDevidasAoSair();
void SetTentativasAoSair(int tentativas);
// At the library's start: what an earlier run at this station owed for this database (kept on
// the station's disk the moment it was owed, through an exit, a crash or a power cut) is owed
// again and written now, before anything else is sent.
void RetomaNotificacoesDevidas();

// The pieces, public for their callers and tests.
bool PermiteEncerrar(TF_Recepcao_Produto& lista, double v_id_recepcao, const std::string& v_operacao);
bool VerificaSeExisteJustificativa(TF_Recepcao_Produto& lista, double v_id_recepcao);
void VerificaEtiquetasIncompletas(double idRecepcao);
void VerificaDivergenciaNota(double sequencialNotaEntrada);
// Raises forms::Exception "Erro ao comunicar com o WebHooks \r..." on failure. The caller holds
// no unit of work open: the client's call log is written through a session of its own.
void EnviaWebhookRecebimento(const std::string& idRecepcao, const std::string& operacao);
// The unjustified history rows of a reception.
int HistoricoPendente(double idRecepcao);

}  // namespace recepcao
