#include "base/U_ErroSocket.h"

std::optional<std::string> TextoErroSocket(int codigo) {
  switch (codigo) {
    case 10004:
      return "A Operação foi cancelada";
    case 10013:
      return "O endereço solicitado é um endereço de broadcast, mas bandeira não está definido";
    case 10014:
      return "Argumento invalido";
    case 10022:
      return "Socket não vinculados ao endereço, ou inválida ao ouvir ou não é invocado antes de aceitar";
    case 10024:
      return "Não mais descritores de arquivo disponíveis, aceitar fila está vazia";
    case 10035:
      return "Socket não-bloqueado e a operação especificada irá bloquear";
    case 10036:
      return "A operação de bloqueio Winsock está em andamento";
    case 10037:
      return "A operação foi concluída. Nenhuma operação de bloqueio está em progresso";
    case 10038:
      return "O Descritor não é um socket";
    case 10039:
      return "Endereço de destino requerido";
    case 10040:
      return "O datagrama é muito grande para caber no buffer e é truncada";
    case 10041:
      return "The specified port is the wrong type for this socket";
    case 10042:
      return "Opção desconhecida ou não suportada";
    case 10043:
      return "A porta especificada não é suportada";
    case 10044:
      return "O tipo do socket não é suportado nessa familia de endereços";
    case 10045:
      return "Socket não é um serviço do tipo orientada";
    case 10047:
      return "Familida de endereço não suportada";
    case 10048:
      return "Endereço em uso";
    case 10049:
      return "Endereço não disponivel na maquina local";
    case 10050:
      return "Subsistema de rede falhou";
    case 10051:
      return "A rede não pode ser alcançado a partir deste host neste momento";
    case 10052:
      return "Conexão expirou quando SO_KEEPALIVE está definido";
    case 10053:
      return "Conexão é abortada devido a uma falha de tempo limite ou outros";
    case 10054:
      return "A conexão foi reset pelo ponto remoto";
    case 10055:
      return "Sem espaço disponível no buffer";
    case 10056:
      return "O soqcket já está conectado";
    case 10057:
      return "O socket não está conectado";
    case 10058:
      return "Socket desconectado";
    case 10060:
      return "A tentativa de conexão expirou";
    case 10061:
      return "Conexão é vigorosamente rejeitada";
    case 10201:
      return "Socket já criado para este objeto";
    case 10202:
      return "Socket não criado para este objeto";
    case 11001:
      return "Autorização de resposta : Host não encontrado";
    case 11003:
      return "Erro não recuperado";
    case 11004:
      return "Nome válido, nenhum registro de dados do tipo solicitado";
    default:
      return std::nullopt;
  }
}
