<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Atualização</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">A transferir a atualização</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Tempo restante: 0 minutos</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Abrir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Parar</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Tempo restante</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">desconhecido</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">A transferir a atualização</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Tempo restante</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Desconhecido</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 bytes</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished">%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished">%1 MB</translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished">de</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">cerca de %1 horas</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 minuto</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 minutos</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 segundos</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 segundo</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Erro</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Não é possível executar o pacote transferido!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Fechar</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Transferência concluída!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">O instalador será aberto à parte</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Clique em &quot;OK&quot; para instalar a atualização</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Para instalar a atualização, poderá ter de sair da aplicação.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Para instalar a atualização, poderá ter de sair da aplicação. Esta atualização é obrigatória; se desistir, a aplicação será fechada</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Clique no botão &quot;Abrir&quot; para aplicar a atualização</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Não foi possível encontrar a atualização transferida!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Não foi possível escrever a atualização em %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Não foi possível verificar o ficheiro transferido, que não foi iniciado. Encontra-se em %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Tem a certeza de que pretende cancelar a transferência?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Tem a certeza de que pretende cancelar a transferência? Esta atualização é obrigatória; se desistir, a aplicação será fechada</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">Está disponível a versão %1 de %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Pretende transferir a atualização agora?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Pretende transferir a atualização agora? Esta atualização é obrigatória; se desistir, a aplicação será fechada.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">De momento não há atualizações disponíveis</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Parabéns! Está a utilizar a versão mais recente de %1</translation>
    </message>
</context>
</TS>
