// The thumbnail job's progress pill.
//
// Hears: thumbProgressChanged. Dispatches nothing; asks for no action.
import './progress_pill.css';

export function createProgressPill({ elements, bus }) {
  const { progress, progressText, progressFill } = elements;

  bus.on('thumbProgressChanged', ({ running, completed, total }) => {
    progress.classList.toggle('hidden', !running);
    if (!running) return;
    const known = total > 0;
    progressFill.style.width = `${known ? Math.round((completed / total) * 100) : 0}%`;
    progressText.textContent = known ? `画像を準備中… ${completed} / ${total}` : '画像を準備中…';
  });
}
