@echo off
rem Exporta as coletas do dia anterior. O Agendador de Tarefas o chama todas as
rem noites (exportar-dia-anterior.xml) e nao guarda o que a execucao escreve:
rem cada execucao acrescenta em log\exportar.log, na pasta do programa, a hora
rem em que comecou, tudo o que o programa escreveu e o codigo de saida dele
rem (0 sucesso, 1 falha, 2 chamada errada).
setlocal
set "pasta=%~dp0.."
set "log=%pasta%\log\exportar.log"
if not exist "%pasta%\log" mkdir "%pasta%\log"

rem A data de ontem no formato do programa, qualquer que seja o idioma do Windows.
set "ontem="
for /f %%d in ('powershell -NoProfile -NonInteractive -Command "(Get-Date).AddDays(-1).ToString('dd/MM/yyyy')"') do set "ontem=%%d"
if not defined ontem (
    >>"%log%" echo ==== %date% %time% a data de ontem nao foi calculada: o PowerShell nao respondeu
    >>"%log%" echo ==== codigo de saida 1
    exit /b 1
)

>>"%log%" echo ==== %date% %time% exportar --de %ontem% --ate %ontem%
"%pasta%\integracao-coletas.com" exportar --de %ontem% --ate %ontem% >>"%log%" 2>&1
set "status=%errorlevel%"
>>"%log%" echo ==== codigo de saida %status%
exit /b %status%
