// Read by the host when the page titles itself "Alarm": the notification
// names the alarm and its time as the ringing overlay shows them, and offers
// Snooze only where the overlay does. Its value is the script's result.
(() => {
  const text = (id) => { const e = document.getElementById(id); return e ? e.textContent.trim() : ''; };
  const snooze = document.getElementById('snooze-btn');
  const actions = snooze && getComputedStyle(snooze).display !== 'none' ? ['snooze', 'stop'] : ['stop'];
  return JSON.stringify({ title: text('alarm-display-label'), body: text('alarm-display-time'), actions });
})();
